#pragma once

#include <type_traits>
#include <utility>

#include "core/ChangeHub.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"

namespace pm {

// An edit whose step's name is known only once it is done: the string-table id of the step, 0
// when nothing changed.
struct NamedStep {
    int name = 0;
};

// Whether an edit's result says it changed the project: true, or a list of what it made or
// touched that is not empty.
inline bool changedAnything(bool changed) {
    return changed;
}
inline bool changedAnything(NamedStep step) {
    return step.name != 0;
}
template <typename List>
bool changedAnything(const List& list) requires requires {
    list.empty();
}
{ return !list.empty(); }

// One user action on the project. `edit` runs inside one change batch, so that the views hear of
// it once; when it changed anything, one undo step named `step` (a string-table id) is recorded
// after the batch has closed, so that the step holds the whole change (an edit that returns a
// NamedStep names it itself). A partial change counts:
// an edit that stops part-way still leaves one step for what it did, instead of folding into
// the user's next one. Returns what `edit` returned.
template <typename Edit>
auto editStep(ProjectContext& context, UndoHistory* history, int step, Edit&& edit) {
    auto result = [&] {
        const ChangeBatch batch(context);
        return std::forward<Edit>(edit)();
    }();
    if (history != nullptr && changedAnything(result)) {
        if constexpr (std::is_same_v<decltype(result), NamedStep>) {
            history->record(result.name);
        } else {
            history->record(step);
        }
    }
    return result;
}

template <typename Edit>
auto editStep(ProjectDocument& document, int step, Edit&& edit) {
    return editStep(document.context(), &document.history(), step, std::forward<Edit>(edit));
}

}  // namespace pm
