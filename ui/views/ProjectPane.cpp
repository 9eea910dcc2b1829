/*
 * Holds several PaneViews in a stacked layout above a bottom tab bar, with one view showing at a
 * time. The stack, m_views and the tabs are filled in the same order, so a tab index is also a
 * view index. A tab change goes through showView, which syncs the tab back with its signals
 * blocked. Command queries and commands reach only the showing view, while preference pages,
 * profiles and preferences reach every view in the order they were added.
 */
#include "ui/views/ProjectPane.h"

#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace pm::ui {

ProjectPane::ProjectPane(const QString& caption, ViewContext& context, QWidget* parent)
    : PaneView(caption, context, parent) {
    // Zero margins and spacing let the stack and the tab bar fill the pane edge to edge.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stack gets stretch 1, so it takes all the height the tab bar does not need.
    m_stack = new QStackedLayout;
    layout->addLayout(m_stack, 1);
    m_tabs = new QTabBar(this);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    m_tabs->hide();
    layout->addWidget(m_tabs);
    // An index outside m_views, such as -1 from an empty bar, is ignored.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(m_views.size())) {
            showView(m_views[index]);
        }
    });
}

// Adding to the stack, the vector and the tab bar together keeps their indices equal. An empty
// title falls back to the view's caption.
void ProjectPane::addView(PaneView* view, const QString& title) {
    m_stack->addWidget(view);
    m_views.push_back(view);
    m_tabs->addTab(title.isEmpty() ? view->caption() : title);
    // The tabs show once there is a choice.
    m_tabs->setVisible(m_views.size() > 1);
    // Only the first view becomes the focus proxy here; later views take it only when showView
    // picks them.
    if (m_views.size() == 1) {
        setFocusProxy(view);
    }
}

// Called both from the tab bar and directly. The tab only follows when the view is in m_views.
void ProjectPane::showView(PaneView* view) {
    m_stack->setCurrentWidget(view);
    setFocusProxy(view);
    const auto it = std::find(m_views.begin(), m_views.end(), view);
    if (it != m_views.end()) {
        // Blocking stops setCurrentIndex from emitting currentChanged and calling showView again.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(static_cast<int>(it - m_views.begin()));
    }
}

// Returns null while the stack is empty or its current widget is not a PaneView, and the
// forwarding methods below check for that.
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

// Only views that also derive from PreferenceParticipant take part; the rest are skipped.
void ProjectPane::exchangePreferences(StoreKey& settings, bool save) {
    for (PaneView* view : m_views) {
        if (auto* participant = dynamic_cast<PreferenceParticipant*>(view)) {
            participant->exchangePreferences(settings, save);
        }
    }
}

}  // namespace pm::ui
