#pragma once

#include <array>

#include "ui/framework/PaneView.h"
#include "ui/views/InfoFacts.h"

class QLabel;
class QTabWidget;

namespace pm::ui {

// The "Info" pane: facts about the project (its name, length and scenes, and its sound) and about
// one scene (its picture, length, place and times), on two pages. It never changes the project;
// it follows it, and fills a page only while the page shows.
class InfoBar : public PaneView {
    Q_OBJECT
public:
    InfoBar(const QString& caption, ViewContext& context, QWidget* parent = nullptr);

    QTabWidget& pages() const { return *m_pages; }
    // What the pages show now (the texts of their fields, in order).
    InfoFacts::ProjectPage projectShown() const;
    InfoFacts::ScenePage sceneShown() const;
    // The scene the scene page last showed (-1: none).
    int sceneIndexShown() const { return m_sceneIndex; }
    QSize sizeHint() const override { return {210, 260}; }

private:
    void refreshProject();
    // `force`: refill even when the scene is the one shown.
    void refreshScene(bool force);

    QTabWidget* m_pages = nullptr;
    std::array<QLabel*, 5> m_project{};
    std::array<QLabel*, 5> m_scene{};
    bool m_locked = false;
    int m_sceneIndex = -1;
    bool m_sceneFilled = false;
};

}  // namespace pm::ui
