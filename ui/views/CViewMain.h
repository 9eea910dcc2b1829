#pragma once

#include <string>

#include "app/PreferenceParticipant.h"
#include "ui/framework/PaneView.h"

class QLabel;
class QStackedLayout;

namespace pm::ui {

class WorkspaceView;

// The main window's centre: the workspace while a scene is edited; while the whole project is
// edited, a line on what to do (the library of motion templates comes there). It takes the
// workspace's commands (the zooms and the tools) wherever the focus is, the window's router
// offering them to every pane.
class CViewMain : public PaneView, public PreferenceParticipant {
    Q_OBJECT
public:
    CViewMain(const QString& caption, ViewContext& context, QWidget* parent = nullptr);

    WorkspaceView& workspace() const { return *m_workspace; }
    // Whether the workspace shows (scene editing) rather than the project's line.
    bool showsWorkspace() const;

    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;
    // The "Tools" settings: the rotation step with Shift ("Degree", 1 to 90 degrees); and the
    // folder of the motion templates ("TemplateDir"), which the library will list.
    void exchangePreferences(StoreKey& settings, bool save) override;
    // The "Tools" and "Directories" pages.
    void addPreferencePages(PreferenceSheet& sheet) override;
    const std::string& templateFolder() const { return m_templateFolder; }

private:
    // Shows the workspace or the line, as the edit mode has it.
    void followEditMode();

    QStackedLayout* m_stack = nullptr;
    WorkspaceView* m_workspace = nullptr;
    QLabel* m_projectLine = nullptr;
    std::string m_templateFolder;
};

}  // namespace pm::ui
