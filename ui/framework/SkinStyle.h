#pragma once

#include <QPalette>
#include <QProxyStyle>

class QApplication;

namespace pm::ui {

// The program's look: one drawing style on every desktop, in the program's own dark colours (the
// skin) unless the user asks for the desktop's; every widget paints through palette roles, so
// both work everywhere. Dialog buttons carry no icons, pane captions are set off from their
// panes, and keypad keys in menus read as such.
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

// The skin's dark colours, in every palette role, with the disabled ones dimmed.
QPalette skinPalette();

// Gives the application the style and the skin's colours; call before the first window is made.
// The desktop's own palette is kept for useDesktopColours().
void applySkin(QApplication& app);
// Switches between the skin's colours and the desktop's while the program runs.
void useDesktopColours(bool desktop);
bool usingDesktopColours();

}  // namespace pm::ui
