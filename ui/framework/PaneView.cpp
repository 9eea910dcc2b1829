#include "ui/framework/PaneView.h"

#include <QPainter>
#include <utility>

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

void PaneView::paintEvent(QPaintEvent* /*event*/) {
    if (m_placeholder.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     m_placeholder);
}

}  // namespace pm::ui
