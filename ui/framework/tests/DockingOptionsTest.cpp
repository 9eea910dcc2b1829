/*
 * Tests the docking options page's rules, which tie "force docked", "force floating" and the four
 * side positions to one another, and DockingOptions' round trip through a registry section.
 * DockingPageState takes a DockingOptions and exposes both the edited options and which controls
 * are enabled; setters on disabled controls change nothing. The registry test writes into its own
 * temporary folder and checks that conflicting or missing values are read into a consistent state.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppRegistry.h"
#include "ui/framework/DockingOptions.h"

namespace pm::ui {
namespace {

using Flag = DockingOptions::Flag;

TEST(DockingPage, FloatingDockedAndThePositionsFollowTheRules) {
    // Default options: both forcing choices are open.
    DockingPageState page{DockingOptions{}};
    EXPECT_TRUE(page.forceDockedEnabled());
    EXPECT_TRUE(page.forceFloatingEnabled());

    // Floating: docked unchecked, the positions disabled; unchecked again, they come back.
    page.setForceDocked(true);
    // Docked and floating exclude one another, so checking docked disables floating.
    EXPECT_FALSE(page.forceFloatingEnabled());
    page.setForceDocked(false);
    page.setForceFloating(true);
    EXPECT_TRUE(page.options().forceFloating);
    EXPECT_FALSE(page.options().forceDocked);
    for (const Flag side : {DockingOptions::kRight, DockingOptions::kLeft, DockingOptions::kBottom,
                            DockingOptions::kTop}) {
        EXPECT_FALSE(page.sideEnabled(side));
    }
    // Sides are disabled while floating, so this call is ignored and top stays set.
    page.setSide(DockingOptions::kTop, false);  // disabled: no change
    EXPECT_TRUE(page.options().top);
    // Docked, checked while floating, ends the floating and brings the positions back.
    page.setForceDocked(true);
    EXPECT_TRUE(page.options().forceDocked);
    EXPECT_FALSE(page.options().forceFloating);
    EXPECT_TRUE(page.sideEnabled(DockingOptions::kTop));

    // No position: docked unchecked and disabled; one position enables it again.
    for (const Flag side : {DockingOptions::kRight, DockingOptions::kLeft, DockingOptions::kBottom,
                            DockingOptions::kTop}) {
        // Clearing every side leaves nowhere to dock, which unchecks docked and disables it.
        page.setSide(side, false);
    }
    EXPECT_FALSE(page.options().forceDocked);
    EXPECT_FALSE(page.forceDockedEnabled());
    // Refused while no side is set.
    page.setForceDocked(true);
    EXPECT_FALSE(page.options().forceDocked);
    page.setSide(DockingOptions::kLeft, true);
    EXPECT_TRUE(page.forceDockedEnabled());
}

TEST(DockingPage, OptionsTheProgramFixesNeverChange) {
    DockingOptions fixedRight;
    fixedRight.right = false;
    // Bits in `fixed` mark options the page may not change, whatever is asked.
    fixedRight.fixed = DockingOptions::kRight | DockingOptions::kForceFloating;
    DockingPageState page{fixedRight};
    EXPECT_FALSE(page.sideEnabled(DockingOptions::kRight));
    page.setSide(DockingOptions::kRight, true);
    page.setForceFloating(true);
    EXPECT_FALSE(page.options().right);
    EXPECT_FALSE(page.options().forceFloating);
    EXPECT_FALSE(page.forceFloatingEnabled());
}

TEST(DockingOptions, KeptInALayoutSectionAndReadBackWithinTheRules) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("pictomove-dock-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    AppRegistry registry((dir / "user.reg").string(), (dir / "machine.reg").string());
    DockingOptions saved;
    saved.left = false;
    saved.forceDocked = true;
    saved.showClose = false;
    ASSERT_TRUE(saved.save(registry, "DefaultLayout\\BarInfo"));
    DockingOptions read;
    read.load(registry, "DefaultLayout\\BarInfo");
    EXPECT_EQ(read, saved);

    // A file that says both, or docked with nowhere to dock, is read sensibly.
    ASSERT_TRUE(registry.writeDword("Broken", "ForceFloating", 1));
    ASSERT_TRUE(registry.writeDword("Broken", "ForceDocked", 1));
    DockingOptions both;
    both.load(registry, "Broken");
    EXPECT_TRUE(both.forceFloating);
    EXPECT_FALSE(both.forceDocked);
    // A section without values keeps what was set.
    DockingOptions untouched;
    untouched.top = false;
    // A section with no values leaves the fields as they were.
    untouched.load(registry, "Nothing");
    EXPECT_FALSE(untouched.top);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pm::ui
