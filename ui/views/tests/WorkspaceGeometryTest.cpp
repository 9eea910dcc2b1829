#include <gtest/gtest.h>

#include "ui/views/WorkspaceGeometry.h"

namespace pm::ui {
namespace {

// A 1000 x 500 picture in an 800 x 600 window whose scroll bars take 15 pixels.
WorkspaceGeometry workspace() {
    WorkspaceGeometry g;
    g.setWindow(800, 600, 15);
    g.setPicture(1000, 500);
    return g;
}

TEST(WorkspaceGeometry, TheWorkAreaIsTwiceThePictureWithBarsWhereItIsLarger) {
    WorkspaceGeometry g = workspace();
    EXPECT_DOUBLE_EQ(g.zoom(), 1.0);
    EXPECT_EQ(g.workWidth(), 2000);
    EXPECT_EQ(g.workHeight(), 1000);
    EXPECT_TRUE(g.horizontalBar());
    EXPECT_TRUE(g.verticalBar());
    EXPECT_EQ(g.viewWidth(), 785);
    EXPECT_EQ(g.viewHeight(), 585);
    // The picture fills the middle half: its top left pixel lies at (500, 250) of the work area.
    g.scrollTo(500, 250);
    EXPECT_DOUBLE_EQ(g.pictureAt(0, 0).x, 0.0);
    EXPECT_DOUBLE_EQ(g.pictureAt(0, 0).y, 0.0);
    EXPECT_DOUBLE_EQ(g.pictureAt(10.7, 3.2).x, 10.0);
    EXPECT_DOUBLE_EQ(g.toScreen(0.5, 0.5).x, 500.0);  // the picture's centre
    EXPECT_DOUBLE_EQ(g.toScreen(0.5, 0.5).y, 250.0);
    // Scrolling stays within the work area.
    g.scrollTo(5000, -3);
    EXPECT_EQ(g.scrollX(), 2000 - 785);
    EXPECT_EQ(g.scrollY(), 0);
}

TEST(WorkspaceGeometry, ZoomingGoesToTheRectangleWithinItsLimits) {
    const struct {
        const char* what;
        WorkspaceGeometry::Rect rect;
        double zoom;
        int scrollX, scrollY;
    } cases[] = {
        {"the window's shape decides", {500, 250, 400, 300}, 1.95, 975, 488},
        {"no height: the width alone", {200, 100, 100, 0}, 7.85, 1570, 785},
        {"neither: the largest zoom", {300, 300, 0, 0}, 16.0, 4800, 4800},
        {"a pixel: the largest zoom", {300, 300, 1, 1}, 16.0, 4800, 4800},
        // So small that the work area would not fill the window: it does, the shorter way.
        {"wider than everything", {0, 0, 10000, 10000}, 0.4, 0, 0},
    };
    for (const auto& c : cases) {
        WorkspaceGeometry g = workspace();
        g.zoomToRect(c.rect);
        EXPECT_NEAR(g.zoom(), c.zoom, 1e-9) << c.what;
        EXPECT_EQ(g.scrollX(), c.scrollX) << c.what;
        EXPECT_EQ(g.scrollY(), c.scrollY) << c.what;
    }
}

TEST(WorkspaceGeometry, ZoomInAndOutHalveAndDoubleAboutTheCentreUntilTheLimits) {
    WorkspaceGeometry g = workspace();
    g.scrollTo(600, 300);
    const WorkspaceGeometry::Rect before = g.visibleRect();
    g.zoomIn();
    EXPECT_NEAR(g.zoom(), 2.0, 0.01);
    const WorkspaceGeometry::Rect after = g.visibleRect();
    EXPECT_NEAR(after.x + after.width / 2, before.x + before.width / 2, 1.0);
    EXPECT_NEAR(after.y + after.height / 2, before.y + before.height / 2, 1.0);
    for (int i = 0; i < 10; ++i) {
        g.zoomIn();
    }
    EXPECT_DOUBLE_EQ(g.zoom(), 16.0);
    EXPECT_FALSE(g.canZoomIn());
    for (int i = 0; i < 20; ++i) {
        g.zoomOut();
    }
    // The work area fills the window one way: no smaller.
    EXPECT_NEAR(g.zoom(), 0.4, 1e-9);
    EXPECT_FALSE(g.horizontalBar() || g.verticalBar());
    g.actualPixels();
    EXPECT_DOUBLE_EQ(g.zoom(), 1.0);
}

TEST(WorkspaceGeometry, FitToWindowShowsThePictureWholeInTheMiddle) {
    WorkspaceGeometry g = workspace();
    g.fitToWindow();
    // 0.98 of the picture's fit in the window less the bars the work area then needs: 785 wide.
    EXPECT_NEAR(g.zoom(), 0.98 * 785.0 / 1000.0, 1e-9);
    EXPECT_TRUE(g.horizontalBar() && g.verticalBar());
    const WorkspaceGeometry::Point centre = g.toScreen(0.5, 0.5);
    EXPECT_NEAR(centre.x, g.viewWidth() / 2.0, 1.0);
    EXPECT_NEAR(centre.y, g.viewHeight() / 2.0, 1.0);
    const WorkspaceGeometry::Point topLeft = g.toScreen(0, 0);
    const WorkspaceGeometry::Point bottomRight = g.toScreen(1, 1);
    EXPECT_GE(topLeft.x, 0.0);
    EXPECT_LE(bottomRight.x, g.viewWidth());
    EXPECT_GE(topLeft.y, 0.0);
    EXPECT_LE(bottomRight.y, g.viewHeight());
    // Centred on a point of the picture.
    g.zoomIn();
    g.centreOn(0.25, 0.75);
    EXPECT_NEAR(g.toScreen(0.25, 0.75).x, g.viewWidth() / 2.0, 1.0);
    EXPECT_NEAR(g.toScreen(0.25, 0.75).y, g.viewHeight() / 2.0, 1.0);
}

TEST(WorkspaceGeometry, WithoutAPictureTheWorkAreaIsTheWindow) {
    WorkspaceGeometry g;
    g.setWindow(640, 480, 15);
    EXPECT_FALSE(g.hasPicture());
    EXPECT_DOUBLE_EQ(g.zoom(), 1.0);
    EXPECT_EQ(g.workWidth(), 640);
    EXPECT_FALSE(g.horizontalBar() || g.verticalBar());
    g.zoomIn();
    g.fitToWindow();
    EXPECT_DOUBLE_EQ(g.zoom(), 1.0);
}

}  // namespace
}  // namespace pm::ui
