#pragma once

#include <cstdint>
#include <string>

namespace pm {
class AppRegistry;
}

namespace pm::ui {

// Where a pane bar may dock, whether it must stay docked or floating, and whether its close
// button shows. Options the program fixes for a bar (by the flags below) never change.
struct DockingOptions {
    enum Flag : std::uint32_t {
        kRight = 1,
        kLeft = 2,
        kBottom = 4,
        kTop = 8,
        kForceDocked = 0x10,
        kForceFloating = 0x20,
    };

    bool right = true, left = true, bottom = true, top = true;
    bool forceDocked = false;
    bool forceFloating = false;
    bool showClose = true;
    std::uint32_t fixed = 0;

    bool anySide() const { return right || left || bottom || top; }
    bool operator==(const DockingOptions&) const = default;

    // Kept as "CanDockRight", "CanDockLeft", "CanDockBottom", "CanDockTop", "ForceDocked",
    // "ForceFloating" and "DisableClose" in `section`; a value missing keeps what is set.
    bool save(AppRegistry& registry, const std::string& section) const;
    void load(const AppRegistry& registry, const std::string& section);
};

// The Docking page's check boxes and which of them may be changed, following its rules: floating
// unchecks docked and disables the positions; docked unchecks and disables floating; no position
// unchecks and disables docked.
class DockingPageState {
public:
    explicit DockingPageState(DockingOptions options);

    const DockingOptions& options() const { return m_options; }
    bool sideEnabled(DockingOptions::Flag side) const;
    bool forceDockedEnabled() const;
    bool forceFloatingEnabled() const;

    void setSide(DockingOptions::Flag side, bool on);
    void setForceDocked(bool on);
    void setForceFloating(bool on);
    void setShowClose(bool on) { m_options.showClose = on; }

private:
    bool& side(DockingOptions::Flag flag);
    bool isFixed(std::uint32_t flag) const { return (m_options.fixed & flag) != 0; }

    DockingOptions m_options;
};

}  // namespace pm::ui
