/*
 * Reads and writes a pane bar's docking options as DWORD values in a registry section, and keeps
 * the Docking page's check boxes consistent as the user clicks them. save writes every option;
 * load takes only the values present, then puts back whatever the `fixed` mask pins and clears a
 * forced docking that conflicts. DockingPageState edits its own copy of the options: each setter
 * first asks the matching enabled check, then clears the option the change excludes, leaving fixed
 * ones alone.
 */
#include "ui/framework/DockingOptions.h"

#include "app/AppRegistry.h"

namespace pm::ui {

namespace {

// Pairs each value name with the member it stores, so save and load walk one table.
struct Key {
    const char* name;
    bool DockingOptions::*value;
};
const Key kKeys[] = {
    {"CanDockRight", &DockingOptions::right},
    {"CanDockLeft", &DockingOptions::left},
    {"CanDockBottom", &DockingOptions::bottom},
    {"CanDockTop", &DockingOptions::top},
    {"ForceDocked", &DockingOptions::forceDocked},
    {"ForceFloating", &DockingOptions::forceFloating},
};
constexpr const char* kDisableClose = "DisableClose";

}  // namespace

bool DockingOptions::save(AppRegistry& registry, const std::string& section) const {
    bool ok = true;
    for (const Key& key : kKeys) {
        // The write comes before `&& ok` so every value is still written after one fails; the
        // result is false if any failed.
        ok = registry.writeDword(section, key.name, this->*key.value ? 1 : 0) && ok;
    }
    // Stored inverted: a shown close button writes 0.
    return registry.writeDword(section, kDisableClose, showClose ? 0 : 1) && ok;
}

void DockingOptions::load(const AppRegistry& registry, const std::string& section) {
    using Root = AppRegistry::Root;
    // A copy taken before reading, so fixed options can be restored to what the program set.
    const DockingOptions fixedOnes = *this;
    for (const Key& key : kKeys) {
        if (const auto v = registry.readDword(Root::User, section, key.name)) {
            this->*key.value = *v != 0;
        }
    }
    if (const auto v = registry.readDword(Root::User, section, kDisableClose)) {
        showClose = *v == 0;
    }
    // What the program fixes is not the user's to change, whatever a file says.
    const std::pair<std::uint32_t, bool DockingOptions::*> owned[] = {
        {kRight, &DockingOptions::right},
        {kLeft, &DockingOptions::left},
        {kBottom, &DockingOptions::bottom},
        {kTop, &DockingOptions::top},
        {kForceDocked, &DockingOptions::forceDocked},
        {kForceFloating, &DockingOptions::forceFloating},
    };
    for (const auto& [flag, value] : owned) {
        if (fixed & flag) {
            this->*value = fixedOnes.*value;
        }
    }
    // Both forced at once cannot hold; floating wins.
    if (forceDocked && forceFloating) {
        forceDocked = false;
    }
    // With no side allowed, a bar forced docked would have nowhere to dock.
    if (!anySide()) {
        forceDocked = false;
    }
}

DockingPageState::DockingPageState(DockingOptions options) : m_options(options) {}

// Every flag other than right, left and bottom, kTop included, gives top.
bool& DockingPageState::side(DockingOptions::Flag flag) {
    switch (flag) {
        case DockingOptions::kRight:
            return m_options.right;
        case DockingOptions::kLeft:
            return m_options.left;
        case DockingOptions::kBottom:
            return m_options.bottom;
        default:
            return m_options.top;
    }
}

bool DockingPageState::sideEnabled(DockingOptions::Flag flag) const {
    // Positions stay disabled while floating is forced.
    return !isFixed(flag) && !m_options.forceFloating;
}

bool DockingPageState::forceDockedEnabled() const {
    // Checking it while floating is how the bar goes back to docking.
    return !isFixed(DockingOptions::kForceDocked) && m_options.anySide();
}

bool DockingPageState::forceFloatingEnabled() const {
    // Floating is disabled while docking is forced.
    return !isFixed(DockingOptions::kForceFloating) && !m_options.forceDocked;
}

void DockingPageState::setSide(DockingOptions::Flag flag, bool on) {
    if (!sideEnabled(flag)) {
        return;
    }
    side(flag) = on;
    // Unchecking the last side also unchecks a forced docking, unless that is fixed.
    if (!m_options.anySide() && !isFixed(DockingOptions::kForceDocked)) {
        m_options.forceDocked = false;
    }
}

void DockingPageState::setForceDocked(bool on) {
    if (!forceDockedEnabled()) {
        return;
    }
    m_options.forceDocked = on;
    if (on && !isFixed(DockingOptions::kForceFloating)) {
        m_options.forceFloating = false;
    }
}

void DockingPageState::setForceFloating(bool on) {
    // Only checking needs the enabled test: floating can still be unchecked while docking is
    // forced, but a fixed floating never changes.
    if (isFixed(DockingOptions::kForceFloating) || (on && !forceFloatingEnabled())) {
        return;
    }
    m_options.forceFloating = on;
    // Checking floating unchecks docked, as the page's rules require.
    if (on && !isFixed(DockingOptions::kForceDocked)) {
        m_options.forceDocked = false;
    }
}

}  // namespace pm::ui
