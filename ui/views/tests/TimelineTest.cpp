#include <gtest/gtest.h>

#include <vector>

#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/MotionTables.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "ui/views/GestureEdit.h"
#include "ui/views/KeyMove.h"
#include "ui/views/TimeAxis.h"
#include "ui/views/TimelineKeys.h"
#include "ui/views/TimelineRows.h"

namespace pm::ui {
namespace {

std::vector<std::string> shownNames(const TimelineRows& rows) {
    std::vector<std::string> names;
    for (const int i : rows.shown()) {
        names.push_back((rows.rows()[i].group ? "+" : "") + rows.rows()[i].name);
    }
    return names;
}

TEST(TimelineRows, GroupsOpenAndCloseAsTheNamesColumnShowsThem) {
    MotionTables tables;
    TimelineRows rows(tables);
    using V = std::vector<std::string>;
    EXPECT_EQ(shownNames(rows),
              (V{"+All", "+Position", "+Scale", "+Camera", "+Anchor Point", "+Filters"}));
    rows.toggle(1);  // Position opens
    EXPECT_EQ(shownNames(rows),
              (V{"+All", "+Position", "X", "Y", "+Scale", "+Camera", "+Anchor Point", "+Filters"}));
    rows.toggle(0);  // All closes everything else
    EXPECT_EQ(shownNames(rows), (V{"+All"}));
    rows.toggle(0);  // and opens it again, Position still open
    EXPECT_EQ(shownNames(rows).size(), 8u);
    EXPECT_EQ(rows.parameters(0).size(), std::size_t(kParameterCount));
    EXPECT_EQ(rows.parameters(2), std::vector<int>{PosX});
    // Scrolling keeps the rows filling what fits.
    rows.setFitting(5);
    rows.scrollTo(10);
    EXPECT_EQ(rows.firstShown(), 3);
    rows.toggle(0);
    EXPECT_EQ(rows.firstShown(), 0);
}

// One scene, 30 frames a second over 10 s, its PosX keys at 0, 0.3, 0.6 and 1.
struct Keys {
    ProjectDocument document;
    Scene* scene = nullptr;
    TimeAxis axis;
    TimelineRows rows{document.context().tables()};
    GestureEdit edits{document};

    Keys() {
        Project& project = document.context().project();
        while (project.sceneCount() > 1) {
            project.deleteScene(0, true);
        }
        scene = project.sceneAt(0);
        scene->setLength(10 * kTicksPerSecond);
        scene->deleteAllKeys();
        document.context().tables().setLocked(GroupPosition, false);
        for (const float t : {0.0f, 0.3f, 0.6f, 1.0f}) {
            KeyframeDesc key;
            key.value = t;
            key.mask = KF_VALUE;
            scene->setKeyAtTime(PosX, t, key);
        }
        axis.setSpan(scene->length(), kTicksPerSecond / 30);
        axis.setWidth(600);
        document.history().clear();
        document.history().record(4006);
    }
    std::vector<float> times(int parameter = PosX) const {
        std::vector<float> t;
        KeyframeDesc key;
        for (int i = 0; scene->getKey(parameter, i, key); ++i) {
            t.push_back(key.time);
        }
        return t;
    }
};

TEST(TimelineKeys, AMarkIsHitWithinTwoMarkSizes) {
    Keys k;
    const int valueRow = 2;  // Position's X
    const int groupRow = 1;  // Position
    const double at = k.axis.xOf(0.3);
    const struct {
        int row;
        double x;
        TimelineKeys::Hit::Kind kind;
    } cases[] = {
        {valueRow, at, TimelineKeys::Hit::Kind::Value},
        {valueRow, at + 6.0, TimelineKeys::Hit::Kind::Value},  // 2 x 3 pixels
        {valueRow, at - 6.5, TimelineKeys::Hit::Kind::Nothing},
        {groupRow, at + 2.0, TimelineKeys::Hit::Kind::Group},
        {3, at, TimelineKeys::Hit::Kind::Nothing},  // Y has no key there
        {valueRow, -20.0, TimelineKeys::Hit::Kind::Nothing},
    };
    for (const auto& c : cases) {
        const auto hit = TimelineKeys::hitTest(*k.scene, k.rows, k.axis, c.row, c.x, 16);
        EXPECT_EQ(hit.kind, c.kind) << c.row << " " << c.x;
        if (hit.kind != TimelineKeys::Hit::Kind::Nothing) {
            EXPECT_FLOAT_EQ(hit.time, 0.3f);
            EXPECT_EQ(hit.parameters, std::vector<int>{PosX});
        }
    }
}

TEST(TimelineKeys, SelectionByClickCtrlAndRubberBand) {
    Keys k;
    Scene& s = *k.scene;
    const auto hitAt = [&](double t) {
        return TimelineKeys::hitTest(s, k.rows, k.axis, 2, k.axis.xOf(t), 16);
    };
    const auto selection = [&] {
        std::vector<float> on;
        KeyframeDesc key;
        for (int i = 0; s.getKey(PosX, i, key); ++i) {
            if (key.selected != 0) {
                on.push_back(key.time);
            }
        }
        return on;
    };
    TimelineKeys::selectOnly(s, hitAt(0.3));
    EXPECT_EQ(selection(), std::vector<float>{0.3f});
    TimelineKeys::toggle(s, hitAt(0.6));
    EXPECT_EQ(selection(), (std::vector<float>{0.3f, 0.6f}));
    EXPECT_TRUE(TimelineKeys::selected(s, hitAt(0.6)));
    TimelineKeys::toggle(s, hitAt(0.3));
    EXPECT_EQ(selection(), std::vector<float>{0.6f});
    TimelineKeys::selectRange(s, {PosX, PosY}, 0.9, 0.25, false);
    EXPECT_EQ(selection(), (std::vector<float>{0.3f, 0.6f}));
    TimelineKeys::selectRange(s, {PosX}, 1.0, 0.95, true);
    EXPECT_EQ(selection(), (std::vector<float>{0.3f, 0.6f, 1.0f}));
}

TEST(KeyMove, TheSelectionMovesWithinItsRoomAsOneStep) {
    const double frame = 1.0 / 300.0;
    {
        // The last key dragged right stops at the end.
        Keys k;
        ASSERT_TRUE(k.scene->selectKey(PosX, 2));
        KeyMove move(*k.scene, 0.6, frame);
        EXPECT_NEAR(move.rightRoom(), 0.4 - frame, 1e-6);
        EXPECT_NEAR(move.leftRoom(), 0.3 - frame, 1e-6);
        EXPECT_TRUE(move.moveTo(*k.scene, k.edits, 0.8));
        // Dragged left past the previous key: one frame after it.
        EXPECT_TRUE(move.moveTo(*k.scene, k.edits, 0.1));
        EXPECT_NEAR(k.times()[1], 0.3, 1e-6);
        EXPECT_NEAR(k.times()[2], 0.3 + frame, 1e-6);
        EXPECT_FALSE(move.moveTo(*k.scene, k.edits, 0.0));  // no further
    }
    Keys k;
    const auto before = k.times();
    ASSERT_TRUE(k.scene->selectKey(PosX, 2));
    ASSERT_TRUE(k.scene->selectKey(PosX, 3));
    KeyMove move(*k.scene, 1.0, frame);
    EXPECT_DOUBLE_EQ(move.rightRoom(), 0.0);
    EXPECT_FALSE(move.moveTo(*k.scene, k.edits, 1.2));
    EXPECT_TRUE(move.moveTo(*k.scene, k.edits, 0.9));
    EXPECT_TRUE(move.moveTo(*k.scene, k.edits, 0.8));
    EXPECT_NEAR(k.times()[2], 0.4, 1e-6);
    EXPECT_NEAR(k.times()[3], 0.8, 1e-6);
    k.edits.finish();
    EXPECT_EQ(k.document.history().undoName(), "Keyframes Modified");
    EXPECT_EQ(k.document.history().undoCount(), 1);
    ASSERT_TRUE(k.document.history().undo());
    EXPECT_EQ(k.times(), before);
}

}  // namespace
}  // namespace pm::ui
