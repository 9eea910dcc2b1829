#pragma once

#include <QObject>
#include <cstdint>

#include "app/AppStates.h"
#include "core/ChangeListener.h"

namespace pm {
class ProjectContext;
class SceneSelection;
}  // namespace pm

namespace pm::ui {

// The one place in the editor that reads the change hub's codes: it listens to a project and
// turns each broadcast into a typed signal. It also follows the program's scene selection, so
// that a view learns of a selection made anywhere without knowing who made it. Lives on the
// user-interface thread, as edits do.
class ChangeHubAdaptor : public QObject, private ChangeListener {
    Q_OBJECT
public:
    explicit ChangeHubAdaptor(ProjectContext& context, SceneSelection* selection = nullptr,
                              QObject* parent = nullptr);
    ~ChangeHubAdaptor() override;
    ChangeHubAdaptor(const ChangeHubAdaptor&) = delete;
    ChangeHubAdaptor& operator=(const ChangeHubAdaptor&) = delete;

signals:
    void projectReplaced();
    void projectChanged();
    void sceneChanged();
    void currentSceneChanged();
    void cursorMoved(float time);
    // The cursor as the editing views (the configuration pages, the workspace, the timeline)
    // follow it: every move, except while playing when they are not to follow playback; those
    // then get the cursor once when playback ends.
    void viewCursorMoved(float time);
    // `parameters` is the bit mask of the motion parameters whose keys changed.
    void keysChanged(unsigned parameters);
    void markersChanged();
    // The application's own changes: playing or exporting, project or scene editing, and the
    // time display.
    void appStateChanged(AppState state);
    void editModeChanged(EditMode mode);
    void timeDisplayChanged();
    // Other scenes are selected (by the storyboard, a paste, scenes deleted elsewhere).
    void selectionChanged();
    // After every broadcast and every selection change, whatever it was: commands refresh their
    // states.
    void changed();

public:
    // The preview's "keep the panes updated during playback" (on unless told otherwise).
    void setViewsFollowPlayback(bool follow) { m_viewsFollowPlayback = follow; }
    bool viewsFollowPlayback() const { return m_viewsFollowPlayback; }

private:
    std::int32_t onChange(std::uint32_t code, ChangeArgument argument) override;

    ProjectContext& m_context;
    SceneSelection* m_selection;
    int m_selectionToken = 0;
    bool m_viewsFollowPlayback = true;
    bool m_playing = false;
    bool m_viewsBehind = false;
};

}  // namespace pm::ui
