/*
 * Gives editing panes their defaults: no commands, no preference pages, no saved settings, and a
 * centred, word-wrapped placeholder painted only while one is set. commandAction prefers the
 * window's action from the context and otherwise makes and caches an action owned by the view,
 * which runs the command only when commandState reports it enabled and then refreshes every own
 * action. bindScopedKeys adds the actions of each keyed command in the view's scope to the view,
 * so their shortcuts work inside it.
 */
#include "ui/framework/PaneView.h"

#include <QAction>
#include <QPainter>
#include <utility>

#include "ui/framework/CommandActions.h"

namespace pm::ui {

PaneView::PaneView(QString caption, ViewContext& context, QWidget* parent)
    : QWidget(parent), m_caption(std::move(caption)), m_context(context) {
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setMinimumSize(120, 80);
}

void PaneView::setPlaceholder(const QString& text) {
    m_placeholder = text;
    update();
}

std::optional<CommandState> PaneView::commandState(int /*id*/) const {
    return std::nullopt;
}

bool PaneView::runCommand(int /*id*/) {
    return false;
}

void PaneView::addPreferencePages(PreferenceSheet& /*sheet*/) {}

void PaneView::saveProfile(AppRegistry& /*registry*/, const std::string& /*section*/) const {}

void PaneView::loadProfile(const AppRegistry& /*registry*/, const std::string& /*section*/) {}

// Lookup order is window action, cached own action, then a new own action; an unknown id returns
// null and caches nothing.
QAction* PaneView::commandAction(int id) {
    if (m_context.action) {
        if (QAction* windows = m_context.action(id)) {
            return windows;
        }
    }
    if (const auto it = m_ownActions.find(id); it != m_ownActions.end()) {
        return it->second;
    }
    const Command* command = findCommand(id);
    if (command == nullptr) {
        return nullptr;
    }
    QAction* own = makeCommandAction(*command, this);
    connect(own, &QAction::triggered, this, [this, id] {
        // A pane that reports no state for the id counts as disabled.
        if (const auto state = commandState(id); state && state->enabled) {
            runCommand(id);
        }
        refreshCommandActions();
    });
    m_ownActions.emplace(id, own);
    return own;
}

void PaneView::refreshCommandActions() {
    for (const auto& [id, own] : m_ownActions) {
        const auto state = commandState(id);
        own->setEnabled(state && state->enabled);
        if (own->isCheckable()) {
            own->setChecked(state && state->checked);
        }
    }
}

void PaneView::bindScopedKeys() {
    const CommandScope scope = commandScope();
    if (scope == CommandScope::Window) {
        return;
    }
    for (const Command& command : commandTable()) {
        if (command.scope == scope && !command.keys.empty()) {
            addAction(commandAction(command.id));
        }
    }
}

void PaneView::paintEvent(QPaintEvent* /*event*/) {
    // An empty placeholder paints nothing beyond the Base background.
    if (m_placeholder.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     m_placeholder);
}

}  // namespace pm::ui
