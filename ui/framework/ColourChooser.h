#pragma once

#include <QColor>
#include <array>
#include <optional>

class QWidget;

namespace pm {
class AppRegistry;
}

namespace pm::ui {

// The colour dialog's sixteen custom colours, kept in the user's registry as "GUI" value
// "CustomColors": 64 bytes, four a colour (red, green, blue, 0).
using CustomColours = std::array<QColor, 16>;
CustomColours loadCustomColours(const AppRegistry& registry);
bool saveCustomColours(AppRegistry& registry, const CustomColours& colours);

// The colour dialog with the kept custom colours, which are written back whatever the answer;
// none when the user cancels.
std::optional<QColor> chooseColour(QWidget* parent, AppRegistry& registry, const QColor& initial,
                                   const QString& title);

}  // namespace pm::ui
