// The storyboard's Insert Scene and Delete Scenes.

#include "app/SceneEdits.h"
#include "app/SceneSelection.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "core/StringTable.h"
#include "core/TextFormat.h"
#include "document/ProjectDocument.h"
#include "document/TemplateFile.h"
#include "render/PictureInsertion.h"
#include "ui/framework/MessageWord.h"
#include "ui/framework/ProgressWindow.h"
#include "ui/views/StoryboardArea.h"
#include "ui/views/StoryboardView.h"

namespace pm::ui {

namespace {

using Word = MessageWord;
constexpr std::uint32_t kError = 2u << 16, kInfo = 3u << 16;
constexpr std::uint32_t kOk = 1u << 20, kCancel = 1u << 21, kAbort = 1u << 24, kIgnore = 1u << 26;
constexpr std::uint32_t kNotInserted = 512 | kError | kAbort | kIgnore;
constexpr std::uint32_t kNotPasted = 528 | kError | kAbort | kIgnore;
constexpr std::uint32_t kDeleteSelected = 514 | kInfo | kOk | kCancel;
constexpr std::uint32_t kProjectTooLong = 515 | kInfo;
constexpr std::uint32_t kCouldNotChange = kError;  // the model's own text
constexpr int kAddingScenes = 285;
constexpr int kTransitionLengthTitle = 268;
constexpr int kSceneLengthTitle = 269;

}  // namespace

int StoryboardView::ask(std::uint32_t word, std::uint32_t flags, const std::string& text) const {
    if (!context().dialogs.message) {
        // Without anyone to ask, the first button's answer.
        return Word{word}.buttons().front();
    }
    return context().dialogs.message(word, flags, text);
}

void StoryboardView::tellTooLong() const {
    const std::string longest = context().timeText(SceneEdits::kMaxProjectLength);
    ask(kProjectTooLong, Word::kAlwaysShow, strings::format(515, {textArg(longest)}));
}

void StoryboardView::insertScenes(int after, std::vector<std::string> files) {
    if (files.empty() && context().dialogs.choosePictures) {
        files =
            context().dialogs.choosePictures(tr("Select Images to Add").toStdString(), {}, true);
    }
    if (files.empty()) {
        return;
    }
    ProjectDocument& document = context().document;
    Project& project = document.context().project();
    if (!SceneEdits::roomFor(project, static_cast<int>(files.size()), m_defaultLength)) {
        tellTooLong();
        return;
    }
    ProgressWindow progress(this);
    progress.begin(strings::text(kAddingScenes));
    const std::vector<int> ids = SceneEdits::insertFiles(
        document, after, files, m_defaultLength, m_defaultKeyMode, &progress,
        [this](const InsertedPicture& failed) {
            // Each file named once, with what is wrong with it.
            const std::string why = failed.reason.empty() ? failed.problem : failed.reason;
            const std::string text = strings::format(512, {textArg(failed.path), textArg(why)});
            return ask(kNotInserted, Word::kAlwaysShow, text) == Word::kIgnore;
        });
    progress.end();
    document.context().errors().clear();
    showAdded(ids, after);
}

void StoryboardView::showAdded(const std::vector<int>& ids, int after) {
    if (ids.empty()) {
        return;
    }
    context().selection.selectIds(ids);
    const int current = std::max(after, 0);
    m_area->makeCurrent({current, false});
    m_area->scrollToScene(current);
    m_area->viewport()->update();
    refreshStrip();
}

void StoryboardView::deleteScenes() {
    SceneSelection& selection = context().selection;
    const Project& project = context().document.context().project();
    const int current = m_area->current().index;
    const std::vector<int> ids = selectedOrCurrent();
    if (ids.empty() || ask(kDeleteSelected, 0, strings::text(514)) != Word::kOk) {
        return;
    }
    // The scene the preview shows stays in view; when it goes, the first scene after it that
    // stays, or else the last before it.
    int shown = -1;
    const int previewed = m_area->previewed();
    if (previewed >= 0 && previewed < project.sceneCount()) {
        for (int i = previewed; i < project.sceneCount() && shown < 0; ++i) {
            shown = selection.isSelected(i) ? -1 : project.idAt(i);
        }
        for (int i = previewed - 1; i >= 0 && shown < 0; --i) {
            shown = selection.isSelected(i) ? -1 : project.idAt(i);
        }
    }
    SceneEdits::deleteScenes(context().document, ids);
    const int count = project.sceneCount();
    selection.clear();
    if (count > 0) {
        // That scene is current and selected; without one, the scene now at the current place.
        const int now = shown >= 0 ? project.indexOf(shown) : std::clamp(current, 0, count - 1);
        selection.set(now, true);
        m_area->makeCurrent({now, false});
        m_area->scrollToScene(now);
    }
    m_area->viewport()->update();
    refreshStrip();
}

std::vector<int> StoryboardView::selectedOrCurrent() {
    if (context().selection.selectedCount() == 0) {
        context().selection.set(m_area->current().index, true);
        refreshStrip();
    }
    return context().selection.selectedIds();
}

void StoryboardView::changeLengths() {
    const std::vector<int> ids = selectedOrCurrent();
    const Project& project = context().document.context().project();
    if (ids.empty() || !context().dialogs.askTime) {
        return;
    }
    const SceneEdits::TimeChoice c = SceneEdits::lengthChoice(project, ids);
    const StoryboardItem current = m_area->current();
    if (const auto length = context().dialogs.askTime(strings::text(kSceneLengthTitle), c.initial,
                                                      c.minimum, c.maximum)) {
        SceneEdits::setLengths(context().document, ids, *length);
        // Back to the item that was current, at its new time.
        m_area->makeCurrent(current);
    }
}

void StoryboardView::changeOverlap(int index) {
    const Project& project = context().document.context().project();
    if (index >= 0 && index < project.sceneCount()) {
        changeOverlapsOf({project.idAt(index)});
    }
}

void StoryboardView::changeOverlaps() {
    changeOverlapsOf(selectedOrCurrent());
}

void StoryboardView::changeOverlapsOf(const std::vector<int>& ids) {
    const Project& project = context().document.context().project();
    const auto c = SceneEdits::overlapChoice(project, ids);
    if (!c || !context().dialogs.askTime) {
        return;
    }
    const StoryboardItem current = m_area->current();
    if (const auto overlap = context().dialogs.askTime(strings::text(kTransitionLengthTitle),
                                                       c->initial, c->minimum, c->maximum)) {
        SceneEdits::setOverlaps(context().document, ids, *overlap);
        m_area->makeCurrent(current);
    }
}

void StoryboardView::changeImage() {
    ProjectContext& show = context().document.context();
    const int index = m_area->current().index;
    if (index < 0 || index >= show.project().sceneCount() || !context().dialogs.choosePictures) {
        return;
    }
    // One picture, chosen starting at the scene's own.
    const Scene* scene = show.project().sceneAt(index);
    const std::vector<std::string> files = context().dialogs.choosePictures(
        tr("Change Image").toStdString(), scene->picture().path(), false);
    if (files.empty()) {
        return;
    }
    if (!SceneEdits::replacePicture(context().document, show.project().idAt(index),
                                    files.front())) {
        ask(kCouldNotChange, Word::kAlwaysShow, show.errors().text());
        show.errors().clear();
    }
}

void StoryboardView::pasteScenes() {
    ProjectDocument& document = context().document;
    const Project& project = document.context().project();
    TickTime added = 0;
    for (const int id : m_copied) {
        added += project.indexOf(id) >= 0 ? project.lengthOf(id) : 0;
    }
    if (!SceneEdits::roomFor(project, 1, added)) {
        tellTooLong();
        return;
    }
    const int current = m_area->current().index;
    const int after = current >= 0 ? current : context().selection.sceneCount() - 1;
    const std::vector<int> copies = SceneEdits::copyScenes(
        document, m_copied, after, [this, &project](int id, const std::string& problem) {
            // Named by its place on the storyboard, as the user sees it.
            const std::string text =
                strings::format(528, {textArg(project.indexOf(id) + 1), textArg(problem)});
            return ask(kNotPasted, Word::kAlwaysShow, text) == Word::kIgnore;
        });
    showAdded(copies, after);
}

void StoryboardView::applyTemplates(int index, const std::vector<std::string>& files) {
    ProjectContext& show = context().document.context();
    const Project& project = show.project();
    if (files.empty() || index < 0 || index >= project.sceneCount()) {
        return;
    }
    // Onto the selection when dropped on one of its scenes, else onto that scene alone.
    const bool onSelection = context().selection.isSelected(index);
    const std::vector<int> ids =
        onSelection ? context().selection.selectedIds() : std::vector<int>{project.idAt(index)};
    std::vector<std::filesystem::path> list(files.begin(), files.end());
    if (!onSelection) {
        list.resize(1);
    }
    if (!templates::applyTemplateList(show, ids, list, templates::ApplyOrder::InOrder,
                                      &context().document.history())) {
        ask(kCouldNotChange, Word::kAlwaysShow, show.errors().text());
    }
    show.errors().clear();
    m_area->viewport()->update();
}

}  // namespace pm::ui
