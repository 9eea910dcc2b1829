#pragma once

#include <string>

#include "app/PreferenceParticipant.h"
#include "ui/framework/PaneView.h"

class QLabel;
class QStackedLayout;

namespace pm::ui {

class LibraryView;
class WorkspaceView;

// The main window's centre: the workspace while a scene is edited, the library of motion
// templates while the whole project is. It takes the
// workspace's commands (the zooms and the tools) wherever the focus is, the window's router
// offering them to every pane.
class CViewMain : public PaneView, public PreferenceParticipant {
    Q_OBJECT
public:
    CViewMain(const QString& caption, ViewContext& context, QWidget* parent = nullptr);

    WorkspaceView& workspace() const { return *m_workspace; }
    LibraryView& library() const { return *m_library; }
    // Whether the workspace shows (scene editing) rather than the library.
    bool showsWorkspace() const;

    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;
    // The "Tools" settings: the rotation step with Shift ("Degree", 1 to 90 degrees); and the
    // folder of the motion templates ("TemplateDir"), which the library will list.
    void exchangePreferences(StoreKey& settings, bool save) override;
    // The "Tools" and "Directories" pages.
    void addPreferencePages(PreferenceSheet& sheet) override;
    const std::string& templateFolder() const { return m_templateFolder; }
    // The library's folder shown and the width of its tree ("CurrentDir", "TreeWidth").
    void saveProfile(AppRegistry& registry, const std::string& section) const override;
    void loadProfile(const AppRegistry& registry, const std::string& section) override;

private:
    // Shows the workspace or the line, as the edit mode has it.
    void followEditMode();
    // The library lists the templates folder of the preferences.
    void followTemplateFolder();

    QStackedLayout* m_stack = nullptr;
    WorkspaceView* m_workspace = nullptr;
    LibraryView* m_library = nullptr;
    std::string m_templateFolder;
};

}  // namespace pm::ui
