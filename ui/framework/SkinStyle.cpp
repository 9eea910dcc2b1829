/*
 * Wraps the Fusion style to drop icons from dialog buttons and frames from dock caption buttons,
 * set the tooltip delay to 300 ms and the dock title margin to 3, and give custom dock captions
 * the Button background. A file-level state keeps the palette the application had before the skin
 * was first applied, together with whether desktop colours are wanted. applySkin and
 * useDesktopColours each capture that palette if it is not yet kept, then set either it or
 * skinPalette() as the application palette.
 */
#include "ui/framework/SkinStyle.h"

#include <QApplication>
#include <QDockWidget>
#include <QStyleFactory>
#include <optional>

namespace pm::ui {

namespace {

// desktop stays empty until first captured and is never replaced afterwards, so switching back and
// forth always returns to that first palette.
struct SkinState {
    std::optional<QPalette> desktop;
    bool desktopColours = false;
};

SkinState& state() {
    static SkinState s;
    return s;
}

}  // namespace

SkinStyle::SkinStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int SkinStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const {
    switch (hint) {
        case SH_DialogButtonBox_ButtonsHaveIcons:
            return 0;
        case SH_DockWidget_ButtonsHaveFrame:
            return 0;
        case SH_ToolTip_WakeUpDelay:
            // Tooltips and status prompts come after the pointer rests, as pane items do.
            return 300;
        default:
            return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

int SkinStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
    if (metric == PM_DockWidgetTitleMargin) {
        return 3;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void SkinStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // A pane's caption stands on the window's colour above the pane's base colour.
    if (auto* dock = qobject_cast<QDockWidget*>(widget)) {
        // Only a dock with its own caption widget, such as PaneBar's row, gets this background; a
        // dock with the standard title bar is left unchanged.
        if (QWidget* title = dock->titleBarWidget()) {
            title->setAutoFillBackground(true);
            title->setBackgroundRole(QPalette::Button);
        }
    }
}

QPalette skinPalette() {
    const QColor window(0x33, 0x35, 0x38);
    const QColor base(0x26, 0x28, 0x2b);
    const QColor text(0xe4, 0xe6, 0xe8);
    const QColor dimmed(0x80, 0x84, 0x88);
    const QColor highlight(0x3a, 0x78, 0xc2);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x2e, 0x30, 0x33));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::BrightText, QColor(0xff, 0x6b, 0x6b));
    p.setColor(QPalette::Button, QColor(0x3c, 0x3f, 0x43));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Light, QColor(0x4e, 0x52, 0x57));
    p.setColor(QPalette::Midlight, QColor(0x45, 0x48, 0x4c));
    p.setColor(QPalette::Mid, QColor(0x2c, 0x2e, 0x31));
    p.setColor(QPalette::Dark, QColor(0x1d, 0x1e, 0x20));
    p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x11));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xf0));
    p.setColor(QPalette::LinkVisited, QColor(0xa0, 0x8c, 0xe8));
    p.setColor(QPalette::ToolTipBase, QColor(0x46, 0x49, 0x4d));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dimmed);
    // Disabled text in all three text roles uses the same dimmed colour as placeholder text.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, dimmed);
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x4a, 0x4d, 0x51));
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Light, window);
    return p;
}

void applySkin(QApplication& app) {
    // The desktop's own, before the skin replaces it.
    if (!state().desktop) {
        state().desktop = QApplication::palette();
    }
    // The application takes ownership of the style object.
    app.setStyle(new SkinStyle);
    // Reapplies the remembered choice, so a later applySkin keeps desktop colours if they were
    // chosen.
    useDesktopColours(state().desktopColours);
}

void useDesktopColours(bool desktop) {
    state().desktopColours = desktop;
    if (!state().desktop) {
        state().desktop = QApplication::palette();
    }
    // The palette is set application-wide, so open widgets repaint in the new colours.
    QApplication::setPalette(desktop ? *state().desktop : skinPalette());
}

bool usingDesktopColours() {
    return state().desktopColours;
}

}  // namespace pm::ui
