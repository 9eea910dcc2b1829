#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/ItemList.h"
#include "app/PreferenceParticipant.h"
#include "core/TickTime.h"
#include "ui/framework/PaneView.h"

class QLabel;
class QToolButton;

namespace pm::ui {

class OverlapView;
class StoryboardArea;

// The storyboard, in the "Project" pane: a strip of buttons along the top, with the count of
// scenes (and of those selected) at its right, and every scene's thumbnail below in project
// order. The selection it edits is the program's (SceneSelection), which other views read.
class StoryboardView : public PaneView, public PreferenceParticipant {
    Q_OBJECT
public:
    StoryboardView(const QString& caption, ViewContext& context, QWidget* parent = nullptr);
    ~StoryboardView() override;

    StoryboardArea& area() const { return *m_area; }
    OverlapView& overlap() const { return *m_overlap; }
    QString label() const;
    QToolButton* button(int id) const;
    QSize sizeHint() const override { return {640, 150}; }

    // Insert Scene, Delete Scenes, Select All, Clear Selection, Invert Selection, Cycle Thumbnail
    // Size, Cycle Display and Edit Scene while the project is edited and nothing plays; Scroll To
    // Previewed Scene always.
    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;
    CommandScope commandScope() const override { return CommandScope::Storyboard; }

    // What new scenes get, in the "Storyboard" section of the preferences.
    void exchangePreferences(StoreKey& settings, bool save) override;
    // The "Storyboard" page: new scenes' length, transition and keys, and the thumbnails.
    void addPreferencePages(PreferenceSheet& sheet) override;
    TickTime defaultLength() const { return m_defaultLength; }
    TickTime defaultOverlap() const { return m_defaultOverlap; }
    int defaultKeyMode() const { return m_defaultKeyMode; }
    // The thumbnail size ("ThumbnailSize") and the text under the thumbnails ("Display"), with
    // each layout.
    void saveProfile(AppRegistry& registry, const std::string& section) const override;
    void loadProfile(const AppRegistry& registry, const std::string& section) override;

    // Inserts picture files as scenes after the scene `after` (-1: first); none asks for them.
    // They become the selection.
    void insertScenes(int after, std::vector<std::string> files);
    // Deletes the selected scenes, or the current one, once the user agrees.
    void deleteScenes();
    // Change Length and Change Overlap Length of the selected scenes (or the current one), and
    // Change Image of the current one.
    void changeLengths();
    void changeOverlaps();
    // The length of the transition after scene `index` alone (a press held on its box).
    void changeOverlap(int index);
    void changeImage();
    // Motion templates dropped on scene `index`: the first onto that scene, or, when it is
    // selected, the list in turn onto every selected scene; with the menu, as the user chooses.
    void dropTemplates(int index, const std::vector<std::string>& files, bool withMenu);
    // The templates go on as `command` says: onto the scene `index` (Apply To Scene), or onto
    // the selection in order or at random.
    void applyTemplates(int index, const std::vector<std::string>& files, int command);
    // A dropped sound file becomes the project's sound, one step.
    void takeSound(const std::string& file);
    // Dropped files of no kind the storyboard takes are named in one message.
    void tellNotTaken(const std::vector<std::string>& files);
    // Copy puts the selected scenes on the program's clipboard; Paste inserts copies of them after
    // the current scene (they become the selection), or lays pasted templates onto the selection.
    void paste();

private:
    void addButton(int id);
    void refreshStrip();
    int ask(std::uint32_t word, std::uint32_t flags, const std::string& text) const;
    // The selected scenes' ids, the current scene selected first when none is.
    std::vector<int> selectedOrCurrent();
    void showMenu(QPoint at, int item);
    // Scenes just added become the selection, with the scene they follow current and in view.
    void showAdded(const std::vector<int>& ids, int after);
    void changeOverlapsOf(const std::vector<int>& ids);
    // "The project cannot be longer than ...".
    void tellTooLong() const;

    StoryboardArea* m_area = nullptr;
    OverlapView* m_overlap = nullptr;
    QLabel* m_label = nullptr;
    std::map<int, QToolButton*> m_buttons;
    // The factory length and transition (5 s and 1 s, up to whole frames).
    const TickTime m_factoryLength;
    const TickTime m_factoryOverlap;
    // What new scenes get ("DefLength", "DefKeymode").
    TickTime m_defaultLength;
    int m_defaultKeyMode = 0;
    // The transition new scenes get ("DefOverlap"); the project takes it.
    TickTime m_defaultOverlap;
    // The clipboard's list; the view's own when the program gives it no clipboard.
    std::shared_ptr<const ItemList> clipboard() const;
    void setClipboard(std::shared_ptr<const ItemList> list);
    std::shared_ptr<const ItemList> m_ownClipboard;
};

}  // namespace pm::ui
