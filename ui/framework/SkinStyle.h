#pragma once

#include <QProxyStyle>

class QApplication;

namespace pm::ui {

// The program's look: one drawing style on every desktop, in the desktop's own colours (its light
// or dark palette, through palette roles; no colour is fixed here). Dialog buttons carry no
// icons, pane captions are set off from their panes, and the skin follows a palette change
// while the program runs.
class SkinStyle : public QProxyStyle {
    Q_OBJECT
public:
    SkinStyle();

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

// Gives the application the skin; call before the first window is made.
void applySkin(QApplication& app);

}  // namespace pm::ui
