/*
 * Keeps the colour dialog's sixteen custom colours in the user registry as 64 bytes and runs the
 * dialog with them. loadCustomColours() starts from built-in defaults and overlays a stored value.
 * saveCustomColours() packs the colours, writes them and flushes. chooseColour() loads them into
 * the dialog's shared custom colours, runs the dialog, and saves whatever those colours are
 * afterwards.
 */
#include "ui/framework/ColourChooser.h"

#include <QColorDialog>
#include <cstdint>

#include "app/AppRegistry.h"
#include "store/StoreKey.h"

namespace pm::ui {

namespace {

constexpr char kKey[] = "GUI";
constexpr char kValue[] = "CustomColors";
constexpr std::size_t kBytes = 64;

// White, greys, black, then the primary and secondary colours bright and dark.
constexpr std::uint8_t kDefaults[16][3] = {
    {255, 255, 255}, {168, 168, 168}, {84, 84, 84},  {0, 0, 0},     {255, 0, 0},   {128, 0, 0},
    {0, 0, 255},     {0, 0, 128},     {0, 255, 0},   {0, 128, 0},   {255, 0, 255}, {128, 0, 128},
    {0, 255, 255},   {0, 128, 128},   {255, 255, 0}, {128, 128, 0},
};

}  // namespace

CustomColours loadCustomColours(const AppRegistry& registry) {
    std::uint8_t bytes[kBytes];
    // Colour i takes bytes 4i to 4i + 3, with the last byte 0; colour 2 is at bytes 8 to 11.
    for (std::size_t i = 0; i < 16; ++i) {
        bytes[i * 4] = kDefaults[i][0];
        bytes[i * 4 + 1] = kDefaults[i][1];
        bytes[i * 4 + 2] = kDefaults[i][2];
        bytes[i * 4 + 3] = 0;
    }
    // With no key, the defaults stand.
    if (StoreKeyPtr key = registry.openUserKey(kKey, false)) {
        std::uint8_t stored[kBytes];
        // Only a value of the right size replaces the defaults.
        if (key->getBinary(kValue, stored, kBytes, nullptr) == static_cast<std::int64_t>(kBytes)) {
            std::copy(stored, stored + kBytes, bytes);
        }
    }
    CustomColours colours;
    for (std::size_t i = 0; i < 16; ++i) {
        // The fourth byte of each colour is not read.
        colours[i] = QColor(bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2]);
    }
    return colours;
}

bool saveCustomColours(AppRegistry& registry, const CustomColours& colours) {
    std::uint8_t bytes[kBytes];
    for (std::size_t i = 0; i < 16; ++i) {
        bytes[i * 4] = static_cast<std::uint8_t>(colours[i].red());
        bytes[i * 4 + 1] = static_cast<std::uint8_t>(colours[i].green());
        bytes[i * 4 + 2] = static_cast<std::uint8_t>(colours[i].blue());
        bytes[i * 4 + 3] = 0;
    }
    StoreKeyPtr key = registry.openUserKey(kKey, true);
    // Returns false if the key cannot be opened, setBinary() returns 0, or the flush fails; once
    // one step fails, the later ones are not tried.
    return key && key->setBinary(kValue, bytes, kBytes) != 0 && registry.flushUser();
}

std::optional<QColor> chooseColour(QWidget* parent, AppRegistry& registry, const QColor& initial,
                                   const QString& title) {
    const CustomColours kept = loadCustomColours(registry);
    for (int i = 0; i < 16; ++i) {
        // These are static dialog settings, so they reach the getColor() call below.
        QColorDialog::setCustomColor(i, kept[static_cast<std::size_t>(i)]);
    }
    const QColor chosen = QColorDialog::getColor(initial, parent, title);
    CustomColours now;
    for (int i = 0; i < 16; ++i) {
        now[static_cast<std::size_t>(i)] = QColorDialog::customColor(i);
    }
    // Saved even when the dialog is cancelled; a failed save is ignored.
    saveCustomColours(registry, now);
    // getColor() returns an invalid colour on cancel, which becomes no value here.
    return chosen.isValid() ? std::optional<QColor>(chosen) : std::nullopt;
}

}  // namespace pm::ui
