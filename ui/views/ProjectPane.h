#pragma once

#include <vector>

#include "app/PreferenceParticipant.h"
#include "ui/framework/PaneView.h"

class QStackedLayout;
class QTabBar;

namespace pm::ui {

// The "Project" pane: the storyboard and the timeline. It shows one of its views at a time (a tab
// under them chooses; the edit mode chooses too) and passes the command router's calls to the one
// that shows; its preferences are those of all its views, in the order they were added.
class ProjectPane : public PaneView, public PreferenceParticipant {
    Q_OBJECT
public:
    ProjectPane(const QString& caption, ViewContext& context, QWidget* parent = nullptr);

    // The pane takes the view, under its tab's title; the first one added shows.
    void addView(PaneView* view, const QString& title = {});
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
    QTabBar* m_tabs = nullptr;
    std::vector<PaneView*> m_views;
};

}  // namespace pm::ui
