/*
 * Lays a tooltip-coloured note over a pane until the user clicks that pane. The dismissal is then
 * written to the user registry, so later showInfo calls for the same first string id return null.
 * The note lets mouse events through and watches the pane with an event filter. A left or right
 * press dismisses it, and a resize re-centres it.
 */
#include "ui/framework/InfoTip.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <cstdio>

#include "app/AppRegistry.h"
#include "core/StringTable.h"

namespace pm::ui {

namespace {

constexpr char kInfoKey[] = "GUI\\Info";
constexpr int kSpare = 20;

// Four lowercase hex digits of the id's low 16 bits. E.g. 70000 (0x11170) gives "1170", so ids
// 65536 apart share one value.
std::string valueName(int id) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(id) & 0xFFFF);
    return text;
}

}  // namespace

InfoTip::InfoTip(QWidget* pane, AppRegistry& registry, int firstStringId, const QString& text)
    : QFrame(pane), m_registry(registry), m_id(firstStringId) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::ToolTipText);
    layout->addWidget(label);
    // A click on the note counts as a click on the pane.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    pane->installEventFilter(this);
}

bool InfoTip::dismissed(const AppRegistry& registry, int firstStringId) {
    // A missing value reads as 0, so a tip that was never dismissed shows.
    return registry.readDword(AppRegistry::Root::User, kInfoKey, valueName(firstStringId))
               .value_or(0) != 0;
}

InfoTip* InfoTip::showInfo(QWidget* pane, AppRegistry& registry, int firstStringId,
                           const QStringList& lines, int width, int height) {
    if (pane == nullptr || lines.isEmpty() || dismissed(registry, firstStringId)) {
        return nullptr;
    }
    auto* tip = new InfoTip(pane, registry, firstStringId, lines.join('\n'));
    tip->place(width, height);
    tip->show();
    return tip;
}

InfoTip* InfoTip::showInfo(QWidget* pane, AppRegistry& registry, int firstStringId, int width,
                           int height) {
    QStringList lines;
    // Reads consecutive ids up to the first missing one. When firstStringId itself is missing, the
    // list is empty and no tip shows.
    for (int id = firstStringId; strings::find(id) != nullptr; ++id) {
        lines << QString::fromUtf8(strings::find(id));
    }
    return showInfo(pane, registry, firstStringId, lines, width, height);
}

void InfoTip::place(int width, int height) {
    const QSize wanted = sizeHint() + QSize(kSpare, kSpare);
    resize(std::max(width, wanted.width()), std::max(height, wanted.height()));
    const QWidget* pane = parentWidget();
    // The tip is centred with its top-left clamped to 0. E.g. a 400-wide tip on a 300-wide pane
    // sits at x 0, not -50.
    move(std::max(0, (pane->width() - this->width()) / 2),
         std::max(0, (pane->height() - this->height()) / 2));
}

bool InfoTip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto button = static_cast<QMouseEvent*>(event)->button();
            if (button == Qt::LeftButton || button == Qt::RightButton) {
                m_registry.writeDword(kInfoKey, valueName(m_id), 1);
                // Deletion waits for the event loop, so hide() takes the note off screen at once.
                deleteLater();
                hide();
            }
        } else if (event->type() == QEvent::Resize) {
            place(width(), height());
        }
    }
    // The event is never consumed, so the pane still receives the click or resize.
    return QFrame::eventFilter(watched, event);
}

}  // namespace pm::ui
