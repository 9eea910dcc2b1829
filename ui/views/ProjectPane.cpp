#include "ui/views/ProjectPane.h"

#include <QStackedLayout>

namespace pm::ui {

ProjectPane::ProjectPane(const QString& caption, ViewContext& context, QWidget* parent)
    : PaneView(caption, context, parent), m_stack(new QStackedLayout(this)) {
    m_stack->setContentsMargins(0, 0, 0, 0);
}

void ProjectPane::addView(PaneView* view) {
    m_stack->addWidget(view);
    m_views.push_back(view);
    if (m_views.size() == 1) {
        setFocusProxy(view);
    }
}

void ProjectPane::showView(PaneView* view) {
    m_stack->setCurrentWidget(view);
    setFocusProxy(view);
}

PaneView* ProjectPane::currentView() const {
    return qobject_cast<PaneView*>(m_stack->currentWidget());
}

QSize ProjectPane::sizeHint() const {
    const PaneView* view = currentView();
    return view != nullptr ? view->sizeHint() : PaneView::sizeHint();
}

std::optional<CommandState> ProjectPane::commandState(int id) const {
    const PaneView* view = currentView();
    return view != nullptr ? view->commandState(id) : std::nullopt;
}

bool ProjectPane::runCommand(int id) {
    PaneView* view = currentView();
    return view != nullptr && view->runCommand(id);
}

void ProjectPane::addPreferencePages(PreferenceSheet& sheet) {
    for (PaneView* view : m_views) {
        view->addPreferencePages(sheet);
    }
}

void ProjectPane::saveProfile(AppRegistry& registry, const std::string& section) const {
    for (const PaneView* view : m_views) {
        view->saveProfile(registry, section);
    }
}

void ProjectPane::loadProfile(const AppRegistry& registry, const std::string& section) {
    for (PaneView* view : m_views) {
        view->loadProfile(registry, section);
    }
}

void ProjectPane::exchangePreferences(StoreKey& settings, bool save) {
    for (PaneView* view : m_views) {
        if (auto* participant = dynamic_cast<PreferenceParticipant*>(view)) {
            participant->exchangePreferences(settings, save);
        }
    }
}

}  // namespace pm::ui
