// The storyboard's Insert Scene and Delete Scenes.

#include <QCursor>
#include <QMenu>
#include <filesystem>

#include "app/ProjectSettings.h"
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
#include "ui/framework/CommandIds.h"
#include "ui/framework/CommandTable.h"
#include "ui/framework/MessageWord.h"
#include "ui/framework/ProgressWindow.h"
#include "ui/views/StoryboardArea.h"
#include "ui/views/StoryboardView.h"

namespace pm::ui {

namespace {

using Word = MessageWord;
// Each message word below ORs a number with a kind bit and the bits of the buttons its box offers.
constexpr std::uint32_t kError = Word::kErrorKind, kInfo = Word::kInfoKind;
constexpr std::uint32_t kOk = Word::kOkButton, kCancel = Word::kCancelButton,
                        kAbort = Word::kAbortButton, kIgnore = Word::kIgnoreButton;
// Insert and paste failures offer Abort and Ignore, and the callbacks below return true only for
// Ignore.
constexpr std::uint32_t kNotInserted = 512 | kError | kAbort | kIgnore;
constexpr std::uint32_t kNotPasted = 528 | kError | kAbort | kIgnore;
constexpr std::uint32_t kDeleteSelected = 514 | kInfo | kOk | kCancel;
constexpr std::uint32_t kProjectTooLong = 515 | kInfo;
// Has no number of its own, so every use passes in its text, taken from the context's errors or
// from ProjectSettings problems.
constexpr std::uint32_t kCouldNotChange = kError;  // the model's own text
constexpr std::uint32_t kNotTaken = 519 | kInfo;
constexpr int kAddingScenes = 285;
constexpr int kTransitionLengthTitle = 268;
constexpr int kSceneLengthTitle = 269;

}  // namespace

// Returns the button the user pressed, which callers compare with Word::kOk or Word::kIgnore.
int StoryboardView::ask(std::uint32_t word, std::uint32_t flags, const std::string& text) const {
    if (!context().dialogs.message) {
        // Without anyone to ask, the first button's answer.
        return Word{word}.buttons().front();
    }
    return context().dialogs.message(word, flags, text);
}

// Turns the maximum project length into time text and puts it into string 515, asked with
// kAlwaysShow.
void StoryboardView::tellTooLong() const {
    const std::string longest = context().timeText(SceneEdits::kMaxProjectLength);
    ask(kProjectTooLong, Word::kAlwaysShow, strings::format(515, {textArg(longest)}));
}

// Adds one scene per file after scene `after`, each at m_defaultLength and m_defaultKeyMode. With
// no files given, the user picks several pictures (the true argument allows many, unlike
// changeImage's false). Returns without any change if nothing is picked or the project has no
// room.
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
    // Checked before anything is inserted, for all files at once: three files need room for three
    // scenes of m_defaultLength, so the project is never partly filled and then stopped.
    if (!SceneEdits::roomFor(project, static_cast<int>(files.size()), m_defaultLength)) {
        tellTooLong();
        return;
    }
    // The progress window lives only on the stack, and begin and end bracket the whole insertion.
    ProgressWindow progress(this);
    progress.begin(strings::text(kAddingScenes));
    const std::vector<int> ids = SceneEdits::insertFiles(
        document, after, files, m_defaultLength, m_defaultKeyMode, &progress,
        [this](const InsertedPicture& failed) {
            // Each file named once, with what is wrong with it.
            const std::string why = failed.reason.empty() ? failed.problem : failed.reason;
            const std::string text = strings::format(512, {textArg(failed.path), textArg(why)});
            // True, for Ignore, lets insertion go on past this file; Abort or any other answer
            // returns false.
            return ask(kNotInserted, Word::kAlwaysShow, text) == Word::kIgnore;
        });
    progress.end();
    // Every failure was already put to the user in the callback, so what is left in the errors is
    // dropped here.
    document.context().errors().clear();
    showAdded(ids, after);
}

// Selects the new scenes and makes the scene at `after` current and in view. `after` of -1 becomes
// 0, so scenes added at the front show the first scene. An empty id list changes nothing, not even
// the selection.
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
    // selectedOrCurrent may already have selected the current scene. The question is asked only
    // when there is something to delete, and any answer but Ok leaves the project as it was.
    if (ids.empty() || ask(kDeleteSelected, 0, strings::text(514)) != Word::kOk) {
        return;
    }
    // The scene the preview shows stays in view; when it goes, the first scene after it that
    // stays, or else the last before it.
    int shown = -1;
    // The survivor is kept as an id, not an index, because indices shift once scenes are removed.
    const int previewed = m_area->previewed();
    if (previewed >= 0 && previewed < project.sceneCount()) {
        // The ids being deleted are the selection, so a selected scene sets shown back to -1 and
        // the scan goes on. Example: previewed 2, scenes 2 and 3 selected and 4 not, gives the id
        // of scene 4.
        for (int i = previewed; i < project.sceneCount() && shown < 0; ++i) {
            shown = selection.isSelected(i) ? -1 : project.idAt(i);
        }
        // Runs only when the forward scan found no survivor, and walks back from just before the
        // previewed scene.
        for (int i = previewed - 1; i >= 0 && shown < 0; --i) {
            shown = selection.isSelected(i) ? -1 : project.idAt(i);
        }
    }
    SceneEdits::deleteScenes(context().document, ids);
    // Read after the deletion, so this is the number of scenes that are left.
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

// Never returns an empty selection while a scene is current: with nothing selected it selects the
// current scene first. That changes the selection as a side effect, and the strip is refreshed to
// match.
std::vector<int> StoryboardView::selectedOrCurrent() {
    if (context().selection.selectedCount() == 0) {
        context().selection.set(m_area->current().index, true);
        refreshStrip();
    }
    return context().selection.selectedIds();
}

// lengthChoice gives the dialog's start value and its limits for all the chosen scenes together.
// Cancelling askTime leaves the lengths unchanged.
void StoryboardView::changeLengths() {
    const std::vector<int> ids = selectedOrCurrent();
    const Project& project = context().document.context().project();
    if (ids.empty() || !context().dialogs.askTime) {
        return;
    }
    const SceneEdits::TimeChoice c = SceneEdits::lengthChoice(project, ids);
    // Saved before the edit because setLengths moves the times of the items.
    const StoryboardItem current = m_area->current();
    if (const auto length = context().dialogs.askTime(strings::text(kSceneLengthTitle), c.initial,
                                                      c.minimum, c.maximum)) {
        SceneEdits::setLengths(context().document, ids, *length);
        // Back to the item that was current, at its new time.
        m_area->makeCurrent(current);
    }
}

// An index out of range is ignored, and a valid one is turned into its scene id.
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
    // overlapChoice gives nothing when these scenes have no overlap to choose, and then no dialog
    // opens.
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

// Works on the current scene only. A failed replacement shows the context's error text and then
// clears it, so it cannot show up in a later message.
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
    // The scene is named by its id and the first of the chosen files is used.
    if (!SceneEdits::replacePicture(context().document, show.project().idAt(index),
                                    files.front())) {
        ask(kCouldNotChange, Word::kAlwaysShow, show.errors().text());
        show.errors().clear();
    }
}

// The context's shared clipboard when there is one, else the view's own m_ownClipboard;
// setClipboard writes to the same place.
std::shared_ptr<const ItemList> StoryboardView::clipboard() const {
    return context().clipboard != nullptr ? context().clipboard->content() : m_ownClipboard;
}

void StoryboardView::setClipboard(std::shared_ptr<const ItemList> list) {
    if (context().clipboard != nullptr) {
        context().clipboard->set(std::move(list));
    } else {
        m_ownClipboard = std::move(list);
    }
}

void StoryboardView::paste() {
    const auto list = clipboard();
    if (!list) {
        return;
    }
    if (list->kind == ItemList::Kind::Templates) {
        // Onto the selection, in order.
        applyTemplates(-1, list->files, cmd::kApplyToSelection);
        return;
    }
    if (list->kind != ItemList::Kind::Scenes) {
        return;
    }
    ProjectDocument& document = context().document;
    const Project& project = document.context().project();
    TickTime added = 0;
    // The room check covers the copies' total length as a single scene: copies of lengths 40 and
    // 60 ask roomFor for 1 scene of 100.
    for (const ItemList::SceneCopy& copy : list->sceneCopies) {
        added += copy.length;
    }
    if (!SceneEdits::roomFor(project, 1, added)) {
        tellTooLong();
        return;
    }
    const int current = m_area->current().index;
    // With no current scene, the copies go after the last scene.
    const int after = current >= 0 ? current : context().selection.sceneCount() - 1;
    const std::vector<int> copies = SceneEdits::pasteList(
        document, *list, after, [this](int place, const std::string& problem) {
            // Named by its place among the copied scenes.
            const std::string text = strings::format(528, {textArg(place + 1), textArg(problem)});
            return ask(kNotPasted, Word::kAlwaysShow, text) == Word::kIgnore;
        });
    showAdded(copies, after);
}

// A drop without a menu decides the target from the selection. With a menu it offers three
// commands: the selection ones are enabled only while something is selected, and random order also
// needs more than one file. Dismissing the menu applies nothing.
void StoryboardView::dropTemplates(int index, const std::vector<std::string>& files,
                                   bool withMenu) {
    const SceneSelection& selection = context().selection;
    if (!withMenu) {
        // Onto the selection when dropped on one of its scenes, else onto that scene alone.
        applyTemplates(index, files,
                       selection.isSelected(index) ? cmd::kApplyToSelection : cmd::kApplyToScene);
        return;
    }
    QMenu menu(this);
    const auto add = [&](int id, bool enabled) {
        QAction* a = menu.addAction(QString::fromStdString(findCommand(id)->text));
        a->setEnabled(enabled);
        // The command id rides in the action's data and is read back from the chosen action.
        a->setData(id);
    };
    const bool any = selection.selectedCount() > 0;
    add(cmd::kApplyToScene, true);
    add(cmd::kApplyToSelection, any);
    add(cmd::kRandomApply, any && files.size() > 1);
    if (const QAction* chosen = menu.exec(QCursor::pos())) {
        applyTemplates(index, files, chosen->data().toInt());
    }
}

// Clears the errors first so that a failure shows only this attempt's text. For a single scene
// only the first file is applied. The selection commands apply the whole list to the selected ids,
// in order or at random, through the document's history.
void StoryboardView::applyTemplates(int index, const std::vector<std::string>& files, int command) {
    ProjectContext& show = context().document.context();
    const Project& project = show.project();
    if (files.empty()) {
        return;
    }
    show.errors().clear();
    bool done = false;
    if (command == cmd::kApplyToScene) {
        if (index < 0 || index >= project.sceneCount()) {
            return;
        }
        done = SceneEdits::applyTemplate(context().document, project.idAt(index), files.front());
    } else {
        // Converts the file strings to filesystem paths for applyTemplateList.
        const std::vector<std::filesystem::path> list(files.begin(), files.end());
        done = templates::applyTemplateList(show, context().selection.selectedIds(), list,
                                            command == cmd::kRandomApply
                                                ? templates::ApplyOrder::Random
                                                : templates::ApplyOrder::InOrder,
                                            &context().document.history());
    }
    if (!done) {
        ask(kCouldNotChange, Word::kAlwaysShow, show.errors().text());
    }
    show.errors().clear();
    m_area->viewport()->update();
}

// Reads the current settings and applies a copy that differs only in soundFile, so nothing else
// changes; any problems are shown.
void StoryboardView::takeSound(const std::string& file) {
    ProjectDocument& document = context().document;
    const ProjectSettings before = ProjectSettings::read(document);
    ProjectSettings after = before;
    after.soundFile = file;
    const ProjectSettings::Applied applied =
        ProjectSettings::apply(document, before, after, [] { return false; });
    if (!applied.problems.empty()) {
        ask(kCouldNotChange, Word::kAlwaysShow, applied.problems);
    }
}

void StoryboardView::tellNotTaken(const std::vector<std::string>& files) {
    std::string names;
    for (const std::string& file : files) {
        // A newline goes only between names: "a" and "b" give "a\nb".
        names += (names.empty() ? "" : "\n") + file;
    }
    ask(kNotTaken, Word::kAlwaysShow, strings::format(519, {textArg(names)}));
}

}  // namespace pm::ui
