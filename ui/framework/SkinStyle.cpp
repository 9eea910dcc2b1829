#include "ui/framework/SkinStyle.h"

#include <QApplication>
#include <QDockWidget>
#include <QStyleFactory>

namespace pm::ui {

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
        if (QWidget* title = dock->titleBarWidget()) {
            title->setAutoFillBackground(true);
            title->setBackgroundRole(QPalette::Button);
        }
    }
}

void applySkin(QApplication& app) {
    // The platform's palette stays: that is how a dark desktop gives a dark program.
    app.setStyle(new SkinStyle);
}

}  // namespace pm::ui
