/*
 * Tests the storyboard's pointer-gesture tracking and the sorting of dropped files. Each gesture
 * case starts a fresh StoryboardGesture with pressScene, pressOverlap or pressEmpty, feeds it
 * moves, and checks the Step the last move returns, the Press that release() reports and that
 * press() is None afterwards. The auto-scroll test checks which held presses scroll outside a view
 * rectangle and how the step grows. The drop test builds a temporary folder tree, sorts paths into
 * templates, pictures, sounds and others, then removes the folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ui/views/StoryboardGesture.h"

namespace pm::ui {
namespace {

using Press = StoryboardGesture::Press;
using Step = StoryboardGesture::Step;

// Traced from (100, 50): (100, 69) is 19 pixels away and stays a click, (110, 60) is 10 + 10 = 20
// away and starts a drag, while a transition press opens its editor after only 5 pixels.
TEST(StoryboardGesture, APressBecomesAClickADragOrTheTransitionsEditor) {
    // Each press, the moves after it (from (100, 50)) and what they lead to.
    const struct {
        const char* what;
        Press press;
        std::vector<StoryboardGesture::Point> moves;
        Step last;
        Press released;
    } cases[] = {
        {"a scene clicked with a shake",
         Press::Scene,
         {{105, 55}, {100, 69}},
         Step::Nothing,
         Press::Scene},
        {"a scene dragged 20 pixels across and down",
         Press::Scene,
         {{110, 60}},
         Step::StartDrag,
         Press::Dragging},
        {"a drag goes on", Press::Scene, {{110, 60}, {300, 60}}, Step::Nothing, Press::Dragging},
        {"a transition pressed and held still",
         Press::Overlap,
         {{102, 52}},
         Step::Nothing,
         Press::Overlap},
        {"a transition's press moved 5 pixels",
         Press::Overlap,
         {{100, 55}},
         Step::OpenOverlapEditor,
         Press::Overlap},
        {"a band never becomes a drag", Press::Band, {{400, 300}}, Step::Nothing, Press::Band},
    };
    for (const auto& c : cases) {
        // A new gesture per case keeps one case's press from leaking into the next.
        StoryboardGesture g;
        if (c.press == Press::Scene) {
            g.pressScene(3, {100, 50});
        } else if (c.press == Press::Overlap) {
            g.pressOverlap(3, {100, 50});
        } else {
            g.pressEmpty({100, 50}, {1100, 50});
        }
        // Only the last move's Step is kept, so "a drag goes on" checks that the move after
        // StartDrag returns Nothing.
        Step step = Step::Nothing;
        for (const auto& m : c.moves) {
            step = g.move(m);
        }
        EXPECT_EQ(step, c.last) << c.what;
        EXPECT_EQ(g.release(), c.released) << c.what;
        // After release the gesture is idle again.
        EXPECT_EQ(g.press(), Press::None) << c.what;
    }
}

TEST(StoryboardGesture, OutsideTheAreaABandScrollsAPixelFasterEveryTick) {
    // The area spans x 0 to 399 and y 0 to 99.
    const StoryboardGesture::Rect view{0, 0, 399, 99};
    StoryboardGesture g;
    g.pressEmpty({10, 10}, {10, 10});
    g.move({200, 50});
    EXPECT_FALSE(g.scrollsOnItsOwn(view));
    EXPECT_EQ(g.autoScrollStep(view).x, 0);
    // 10 pixels right of the area and 5 above it: each way on its own, a pixel more each tick.
    g.move({409, -5});
    ASSERT_TRUE(g.scrollsOnItsOwn(view));
    StoryboardGesture::Point step = g.autoScrollStep(view);
    // The first tick gives the 10-pixel distance plus 1, the second plus 2; y does the same with
    // -5.
    EXPECT_EQ(step.x, 11);
    EXPECT_EQ(step.y, -6);
    step = g.autoScrollStep(view);
    EXPECT_EQ(step.x, 12);
    EXPECT_EQ(step.y, -7);
    // Back inside, it stops, and starts slow again the next time.
    g.move({300, 50});
    EXPECT_FALSE(g.scrollsOnItsOwn(view));
    g.autoScrollStep(view);
    g.move({400, 50});
    // 400 is one pixel past 399, plus the first tick's 1, gives 2.
    EXPECT_EQ(g.autoScrollStep(view).x, 2);
    // A click held outside does not scroll.
    StoryboardGesture click;
    // A scene press, not a band, so holding it outside never scrolls.
    click.pressScene(0, {390, 50});
    click.move({405, 50});
    EXPECT_FALSE(click.scrollsOnItsOwn(view));
}

TEST(DroppedFiles, PicturesTemplatesSoundsAndOthersGoApartAndProjectsToTheWindow) {
    // The folder is removed at the end; EXPECT failures do not stop the test before that.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pm-drop-test";
    std::filesystem::create_directories(folder / "album" / "older");
    // A folder gives its pictures by name, and nothing else.
    for (const char* name : {"b.JPG", "a.png", ".hidden.jpg", "a.xmp", "older/c.jpg"}) {
        std::ofstream(folder / "album" / name) << "x";
    }
    const DroppedFiles files = DroppedFiles::sort({
        (folder / "sea.jpg").string(), (folder / "PAN.MZT").string(),
        (folder / "notes.txt").string(),  // named as no picture
        (folder / "song.MP3").string(), (folder / "show.MZP").string(), (folder / "album").string(),
        (folder / "gone.png").string(),  // not there: named with its reason when inserted
    });
    EXPECT_EQ(files.templates, (std::vector<std::string>{(folder / "PAN.MZT").string()}));
    // The album's pictures take the folder's place, sorted by name; the hidden file, the sidecar
    // and the subfolder's picture are left out, and the missing file is still kept.
    EXPECT_EQ(files.pictures,
              (std::vector<std::string>{
                  (folder / "sea.jpg").string(), (folder / "album/a.png").string(),
                  (folder / "album/b.JPG").string(), (folder / "gone.png").string()}));
    EXPECT_EQ(files.others, std::vector<std::string>{(folder / "notes.txt").string()});
    EXPECT_EQ(files.sounds, std::vector<std::string>{(folder / "song.MP3").string()});
    // A project file alone leaves every list empty, whatever the case of its extension.
    EXPECT_TRUE(DroppedFiles::sort({(folder / "show.mzp").string()}).empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pm::ui
