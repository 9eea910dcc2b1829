#pragma once

#include <vector>

#include "app/PreferenceParticipant.h"
#include "ui/framework/PaneView.h"

class QStackedLayout;

namespace pm::ui {

// The "Project" pane: the storyboard, and the timeline once it is built. It shows one of its
// views at a time and passes the command router's calls to the one that shows; its preferences
// are those of all its views, in the order they were added.
class ProjectPane : public PaneView, public PreferenceParticipant {
    Q_OBJECT
public:
    ProjectPane(const QString& caption, ViewContext& context, QWidget* parent = nullptr);

    // The pane takes the view; the first one added shows.
    void addView(PaneView* view);
    void showView(PaneView* view);
    PaneView* currentView() const;
    const std::vector<PaneView*>& views() const { return m_views; }
    QSize sizeHint() const override;

    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;
    void exchangePreferences(StoreKey& settings, bool save) override;
    void addPreferencePages(PreferenceSheet& sheet) override;
    void saveProfile(AppRegistry& registry, const std::string& section) const override;
    void loadProfile(const AppRegistry& registry, const std::string& section) override;

private:
    QStackedLayout* m_stack = nullptr;
    std::vector<PaneView*> m_views;
};

}  // namespace pm::ui
