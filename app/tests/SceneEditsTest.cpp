#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/SceneEdits.h"
#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/ProgressReporter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "core/ScenePicture.h"
#include "document/ProjectDocument.h"
#include "document/TemplateFile.h"
#include "document/UndoHistory.h"
#include "render/PictureInsertion.h"
#include "render/tests/PictureFiles.h"

namespace pm {
namespace {

struct Show {
    // One folder per test: the tests run side by side, and each removes its own at the end.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (std::string("scene-edits-") +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ProjectDocument document;
    Project& project = document.context().project();
    UndoHistory& history = document.history();

    // Three built-in scenes of 4 s, and the pictures a.png, b.png and the damaged c.png.
    Show() {
        std::filesystem::create_directories(folder);
        while (project.sceneCount() > 0) {
            project.deleteScene(0, true);
        }
        for (int i = 0; i < 3; ++i) {
            project.insertSceneAt(project.projectLength(), "", 4 * kTicksPerSecond);
        }
        history.record(4024);
        for (const char* name : {"a.png", "b.png"}) {
            test::writeFile(file(name), test::encodePicture(160, 120, 24, FIF_PNG, test::gradient));
        }
        std::ofstream(file("c.png")) << "not a picture";
    }
    ~Show() { std::filesystem::remove_all(folder); }
    std::string file(const char* name) const { return (folder / name).string(); }
    std::string pictureAt(int index) const { return project.sceneAt(index)->picture().path(); }
};

TEST(SceneEdits, FilesGoInAfterASceneInTheirOrderAsOneStep) {
    Show show;
    Project& project = show.project;
    std::vector<std::string> skipped;
    const std::vector<int> ids = SceneEdits::insertFiles(
        show.document, 0, {show.file("a.png"), show.file("c.png"), show.file("b.png")},
        2 * kTicksPerSecond, 1, nullptr, [&](const InsertedPicture& p) {
            skipped.push_back(p.path);
            return true;  // Ignore: on with the next
        });
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(skipped, std::vector<std::string>{show.file("c.png")});
    ASSERT_EQ(project.sceneCount(), 5);
    EXPECT_EQ(show.pictureAt(1), show.file("a.png"));
    EXPECT_EQ(show.pictureAt(2), show.file("b.png"));
    EXPECT_EQ(project.idAt(1), ids[0]);
    EXPECT_EQ(project.lengthOf(ids[0]), 2 * kTicksPerSecond);
    EXPECT_EQ(show.history.undoName(), "Scene Added");
    ASSERT_TRUE(show.history.undo());
    EXPECT_EQ(project.sceneCount(), 3);

    // Abort at the damaged file: nothing goes in, and no step is recorded.
    const int steps = show.history.undoCount();
    EXPECT_TRUE(SceneEdits::insertFiles(show.document, -1, {show.file("c.png"), show.file("a.png")},
                                        kTicksPerSecond, 0, nullptr,
                                        [](const InsertedPicture&) { return false; })
                    .empty());
    EXPECT_EQ(project.sceneCount(), 3);
    EXPECT_EQ(show.history.undoCount(), steps);
    // Before the first scene.
    ASSERT_EQ(SceneEdits::insertFiles(show.document, -1, {show.file("b.png")}, kTicksPerSecond, 2,
                                      nullptr, {})
                  .size(),
              1u);
    EXPECT_EQ(show.pictureAt(0), show.file("b.png"));
}

// The user presses Cancel once the progress has passed a share of the work.
class CancelAt : public ProgressReporter {
public:
    explicit CancelAt(double share) : m_share(share) {}
    void refresh() override {
        if (position() >= m_share) {
            cancel();
        }
    }

private:
    double m_share;
};

TEST(SceneEdits, ACancelledInsertKeepsWhatWentInAsOneStep) {
    Show show;
    Project& project = show.project;
    const int steps = show.history.undoCount();
    std::vector<std::string> files;
    for (int i = 0; i < 8; ++i) {
        files.push_back(show.file(i % 2 == 0 ? "a.png" : "b.png"));
    }
    CancelAt progress(0.5);
    progress.begin("Adding Scenes...");
    const std::vector<int> ids =
        SceneEdits::insertFiles(show.document, 2, files, kTicksPerSecond, 0, &progress, {});
    progress.end();
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(project.sceneCount(), 7);
    EXPECT_EQ(show.history.undoCount(), steps + 1);
    EXPECT_EQ(show.history.undoName(), "Scene Added");
    ASSERT_TRUE(show.history.undo());
    EXPECT_EQ(project.sceneCount(), 3);
}

TEST(SceneEdits, CopiesGoInAfterASceneAndDeletedOnesAreLeftOut) {
    Show show;
    Project& project = show.project;
    ASSERT_EQ(SceneEdits::insertFiles(show.document, 2, {show.file("a.png")}, kTicksPerSecond, 0,
                                      nullptr, {})
                  .size(),
              1u);
    const int picture = project.idAt(3);
    const int first = project.idAt(0);
    const std::vector<int> copies =
        SceneEdits::copyScenes(show.document, {picture, 9999, first}, 0, {});
    ASSERT_EQ(copies.size(), 2u);
    ASSERT_EQ(project.sceneCount(), 6);
    EXPECT_EQ(project.idAt(1), copies[0]);
    EXPECT_EQ(project.idAt(2), copies[1]);
    EXPECT_EQ(show.pictureAt(1), show.file("a.png"));
    EXPECT_EQ(project.lengthOf(copies[0]), kTicksPerSecond);
    EXPECT_EQ(show.history.undoName(), "Scene Added");
    ASSERT_TRUE(show.history.undo());
    EXPECT_EQ(project.sceneCount(), 4);
}

TEST(SceneEdits, DeletingScenesIsOneStepThatUndoBringsBack) {
    Show show;
    Project& project = show.project;
    const int first = project.idAt(0);
    const int last = project.idAt(2);
    ASSERT_TRUE(SceneEdits::deleteScenes(show.document, {last, first, 12345}));
    ASSERT_EQ(project.sceneCount(), 1);
    EXPECT_EQ(project.startAt(0), 0);  // the gap before it closed
    EXPECT_EQ(show.history.undoName(), "Scene Deleted");
    EXPECT_FALSE(SceneEdits::deleteScenes(show.document, {first}));  // gone already
    ASSERT_TRUE(show.history.undo());
    EXPECT_EQ(project.sceneCount(), 3);
    EXPECT_EQ(project.idAt(0), first);
}

TEST(SceneEdits, MovedScenesGoAsOneBlockAfterTheTarget) {
    Show show;
    Project& project = show.project;
    project.insertSceneAt(project.projectLength(), "", 4 * kTicksPerSecond);
    project.insertSceneAt(project.projectLength(), "", 4 * kTicksPerSecond);
    std::vector<int> ids;  // scenes 0..4 by name
    for (int i = 0; i < 5; ++i) {
        ids.push_back(project.idAt(i));
    }
    const auto orderNow = [&] {
        std::vector<int> names;
        for (int i = 0; i < project.sceneCount(); ++i) {
            names.push_back(
                static_cast<int>(std::find(ids.begin(), ids.end(), project.idAt(i)) - ids.begin()));
        }
        return names;
    };
    const struct {
        std::vector<int> moving;  // by name
        int target;               // by index
        std::vector<int> order;
    } cases[] = {
        {{1, 2, 3}, 3, {0, 1, 2, 3, 4}},  // after one of its own: where it is already
        {{1, 3}, 4, {0, 2, 4, 1, 3}},     // forward, past the end
        {{1, 3}, -1, {1, 3, 0, 2, 4}},    // to the start
        {{0, 2}, 2, {1, 3, 0, 2, 4}},     // already there: nothing moves
    };
    for (const auto& c : cases) {
        std::vector<int> moving;
        for (const int name : c.moving) {
            moving.push_back(ids[static_cast<std::size_t>(name)]);
        }
        const int steps = show.history.undoCount();
        const bool moved = SceneEdits::moveScenes(show.document, moving, c.target);
        EXPECT_EQ(orderNow(), c.order) << c.target;
        EXPECT_EQ(moved, show.history.undoCount() == steps + 1) << c.target;
        // Every scene still follows the one before, with no gap.
        for (int i = 1; i < project.sceneCount(); ++i) {
            EXPECT_LE(project.startAt(i), project.endAt(i - 1)) << c.target << " at " << i;
        }
    }
    EXPECT_EQ(show.history.undoName(), "Scene Moved");
    ASSERT_TRUE(show.history.undo());
    EXPECT_EQ(orderNow(), (std::vector<int>{0, 2, 4, 1, 3}));
}

TEST(SceneEdits, LengthsAndTransitionsOfScenesChangeTogether) {
    Show show;
    Project& project = show.project;
    constexpr TickTime s = kTicksPerSecond;
    // 0-4, 3-7 and 6-10 s: transitions of 1 s.
    ASSERT_EQ(project.startAt(1), 3 * s);
    const int a = project.idAt(0), b = project.idAt(1), c = project.idAt(2);

    const SceneEdits::TimeChoice length = SceneEdits::lengthChoice(project, {b, a});
    EXPECT_EQ(length.initial, 4 * s);
    EXPECT_EQ(length.minimum, 2 * s);  // twice the transitions they have
    // The room left (7200 - 10 s) and what of the two no transition shares (3 + 2 s), shared.
    EXPECT_EQ(length.maximum, (7200 * s - 10 * s + 5 * s) / 2);
    ASSERT_TRUE(SceneEdits::setLengths(show.document, {a, b}, 6 * s));
    EXPECT_EQ(project.lengthOf(a), 6 * s);
    EXPECT_EQ(project.lengthOf(b), 6 * s);
    EXPECT_EQ(project.overlapAfter(0), s);  // the followers moved with the ends
    EXPECT_EQ(project.projectLength(), 14 * s);
    EXPECT_EQ(show.history.undoName(), "Scene Length Changed");
    EXPECT_FALSE(SceneEdits::setLengths(show.document, {a}, 6 * s));  // nothing to change

    EXPECT_FALSE(SceneEdits::overlapChoice(project, {c}).has_value());  // the last has none
    const auto overlap = SceneEdits::overlapChoice(project, {c, a});
    ASSERT_TRUE(overlap.has_value());
    EXPECT_EQ(overlap->initial, s);
    EXPECT_EQ(overlap->maximum, 3 * s);
    // 5 s is cut to half of the shorter scene of each transition: 3 s, then 2 s.
    ASSERT_TRUE(SceneEdits::setOverlaps(show.document, {a, b, c}, 5 * s));
    EXPECT_EQ(project.overlapAfter(0), 3 * s);
    EXPECT_EQ(project.overlapAfter(1), 2 * s);
    EXPECT_EQ(project.projectLength(), 11 * s);
    EXPECT_EQ(show.history.undoName(), "Transition Length Changed");
}

TEST(SceneEdits, AReplacedPictureIsOneStepAtOnceAndReadInFullWhenNeeded) {
    Show show;
    const int id = show.project.idAt(1);
    ASSERT_TRUE(SceneEdits::replacePicture(show.document, id, show.file("a.png")));
    EXPECT_EQ(show.history.undoName(), "Bitmap Changed");
    ScenePicture& picture = show.project.sceneById(id)->picture();
    EXPECT_EQ(picture.path(), show.file("a.png"));
    EXPECT_EQ(picture.width(), 160);
    // The step did not wait for the full picture: it is read when a frame needs it.
    EXPECT_FALSE(picture.isLoaded());
    EXPECT_TRUE(picture.ensureLoaded());
    // A file that is no picture changes nothing and records nothing.
    EXPECT_FALSE(SceneEdits::replacePicture(show.document, id, show.file("c.png")));
    EXPECT_EQ(picture.path(), show.file("a.png"));
    ASSERT_TRUE(show.history.undo());
    EXPECT_NE(show.project.sceneById(id)->picture().path(), show.file("a.png"));
}

TEST(SceneEdits, ATemplateTakesOneScenesMotionToAnotherAsOneStep) {
    Show show;
    Scene& from = *show.project.sceneAt(0);
    KeyframeDesc key;
    key.value = 3.0f;
    key.mask = KF_VALUE;
    ASSERT_NE(from.setKeyAtTime(Scale, 0.5f, key), 0);
    const std::string path = show.file("motion.mzt");
    ASSERT_TRUE(templates::saveMotionTemplate(from, path));
    Scene& to = *show.project.sceneAt(2);
    ASSERT_TRUE(show.project.setSceneLength(2, 10 * kTicksPerSecond, true));
    const int keys = to.keyCount(Scale);
    ASSERT_TRUE(SceneEdits::applyTemplate(show.document, to.id(), path));
    EXPECT_EQ(show.history.undoName(), "Template Applied");
    // The motion, stretched to the scene's own length, which stays.
    EXPECT_NEAR(to.evaluate(Scale, 0.5f), 3.0f, 1e-4);
    EXPECT_EQ(to.length(), 10 * kTicksPerSecond);
    ASSERT_TRUE(show.history.undo());
    EXPECT_EQ(to.keyCount(Scale), keys);
    // A file that is no template changes nothing and says so.
    EXPECT_FALSE(SceneEdits::applyTemplate(show.document, to.id(), show.file("c.png")));
    EXPECT_FALSE(show.document.context().errors().text().empty());
}

TEST(SceneEdits, CopiedScenesPasteIntoThisProjectOrAnotherOfTheRun) {
    Show show;
    Project& project = show.project;
    ASSERT_TRUE(SceneEdits::replacePicture(show.document, project.idAt(1), show.file("a.png")));
    Scene& source = *project.sceneAt(1);
    KeyframeDesc key;
    key.value = 0.2f;
    key.mask = KF_VALUE;
    ASSERT_NE(source.setKeyAtTime(PosX, 0.4f, key), 0);
    const auto list = SceneEdits::copyList(project, {project.idAt(1), project.idAt(2)});
    ASSERT_EQ(list->kind, ItemList::Kind::Scenes);
    ASSERT_EQ(list->sceneCopies.size(), 2u);
    // Here: copies of the scenes themselves, after the last one.
    const auto here = SceneEdits::pasteList(show.document, *list, 2, {});
    ASSERT_EQ(here.size(), 2u);
    EXPECT_EQ(show.pictureAt(3), show.file("a.png"));
    EXPECT_EQ(show.history.undoName(), "Scene Added");

    // Another project: the scene with a picture file is made again with its length and keys;
    // the built-in picture's scene cannot be, and is named.
    show.document.newProject();
    while (project.sceneCount() > 0) {
        project.deleteScene(0, true);
    }
    std::vector<int> refused;
    const auto there =
        SceneEdits::pasteList(show.document, *list, -1, [&](int place, const std::string&) {
            refused.push_back(place);
            return true;
        });
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(refused, std::vector<int>{1});
    const Scene& made = *project.sceneById(there[0]);
    EXPECT_EQ(made.picture().path(), show.file("a.png"));
    EXPECT_EQ(made.length(), list->sceneCopies[0].length);
    EXPECT_NEAR(made.evaluate(PosX, 0.4f), 0.2f, 1e-6);
}

TEST(SceneEdits, RoomIsLeftUnderTheLongestProject) {
    Show show;
    EXPECT_TRUE(SceneEdits::roomFor(show.project, 100, 5 * kTicksPerSecond));
    ASSERT_TRUE(show.project.setSceneLength(0, kMaxSceneLength, true));
    // 7200 s of scene, and the rest behind it: no room for a five-second scene.
    EXPECT_FALSE(SceneEdits::roomFor(show.project, 1, 5 * kTicksPerSecond));
}

}  // namespace
}  // namespace pm
