#include <gtest/gtest.h>

#include "app/KeyEdits.h"
#include "core/KeyframeDesc.h"
#include "core/MotionParameter.h"
#include "core/MotionTables.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"

namespace pm {
namespace {

// One scene whose PosX and PosY have keys at 0 and 1, and PosX one more at the cursor, 0.5.
struct Keys {
    ProjectDocument document;
    Project& project = document.context().project();
    Scene* scene = nullptr;

    Keys() {
        while (project.sceneCount() > 1) {
            project.deleteScene(0, true);
        }
        scene = project.sceneAt(0);
        scene->deleteAllKeys();
        for (const int p : {PosX, PosY}) {
            key(p, 0.0f, 0.3f);
            key(p, 1.0f, 0.7f);
        }
        EXPECT_TRUE(scene->setCursor(0.5f));
        document.context().tables().setLocked(GroupPosition, false);
        key(PosX, 0.5f, 0.6f);
        document.history().clear();
        document.history().record(4006);
    }
    void key(int parameter, float time, float value) {
        KeyframeDesc desc;
        desc.value = value;
        desc.mask = KF_VALUE;
        EXPECT_NE(scene->setKeyAtTime(parameter, time, desc), 0);
    }
    std::string undoName() { return document.history().undoName().value_or(""); }
};

TEST(KeyEdits, TheKeysAtTheCursorAndThoseLockedWithThem) {
    Keys k;
    Scene& s = *k.scene;
    // X on a key, Y not: a mix.
    EXPECT_EQ(KeyEdits::keysAt(s, {PosX, PosY}, 0.5f), KeyEdits::KeysAt::Some);
    EXPECT_EQ(KeyEdits::keysAt(s, {PosX}, 0.5f), KeyEdits::KeysAt::All);
    EXPECT_EQ(KeyEdits::keysAt(s, {PosY, Blur}, 0.5f), KeyEdits::KeysAt::None);
    EXPECT_EQ(KeyEdits::lockedWith(s, {PosX}), std::vector<int>{PosX});
    k.document.context().tables().setLocked(GroupPosition, true);
    EXPECT_EQ(KeyEdits::lockedWith(s, {PosX}), (std::vector<int>{PosX, PosY}));
    k.document.context().tables().setLocked(GroupAll, true);
    EXPECT_EQ(KeyEdits::lockedWith(s, {Blur}).size(), std::size_t(kParameterCount));

    EXPECT_EQ(KeyEdits::keyBeside(s, {PosX, PosY}, 0.5f, true), 1.0f);
    EXPECT_EQ(KeyEdits::keyBeside(s, {PosY}, 0.5f, false), 0.0f);
    EXPECT_EQ(KeyEdits::keyBeside(s, {PosX}, 1.0f, true), std::nullopt);
}

TEST(KeyEdits, DeletingAtTheCursorTakesTheLockedGroupAndIsAlwaysAStep) {
    {
        // With the position group locked, deleting X's key also takes Y's there.
        Keys k;
        k.key(PosY, 0.5f, 0.5f);
        k.document.history().record(4001);
        k.document.context().tables().setLocked(GroupPosition, true);
        EXPECT_EQ(KeyEdits::deleteAtCursor(k.document, *k.scene, {PosX}), 2);
        EXPECT_EQ(k.scene->keyCount(PosX), 2);
        EXPECT_EQ(k.scene->keyCount(PosY), 2);
        EXPECT_EQ(k.undoName(), "Keyframe Deleted");
        ASSERT_TRUE(k.document.history().undo());
        EXPECT_EQ(k.scene->keyCount(PosY), 3);
    }
    Keys k;
    EXPECT_EQ(KeyEdits::deleteAtCursor(k.document, *k.scene, {PosY}), 0);
    EXPECT_EQ(k.undoName(), "Keyframe Deleted");
    EXPECT_EQ(k.scene->keyCount(PosX), 3);
}

TEST(KeyEdits, TheSegmentAtTheCursorTakesTheMode) {
    Keys k;
    Scene& s = *k.scene;
    ASSERT_TRUE(s.setCursor(0.75f));
    // PosX's segment from 0.5, PosY's from 0.
    EXPECT_TRUE(KeyEdits::setModeAtCursor(k.document, s, {PosX, PosY}, InterpolationMode::Linear));
    EXPECT_EQ(k.undoName(), "Segment Interpolation Mode Changed");
    KeyframeDesc key;
    ASSERT_TRUE(s.getKey(PosX, 1, key));
    EXPECT_EQ(key.mode, InterpolationMode::Linear);
    ASSERT_TRUE(s.getKey(PosX, 0, key));
    EXPECT_EQ(key.mode, InterpolationMode::Spline);
    ASSERT_TRUE(s.getKey(PosY, 0, key));
    EXPECT_EQ(key.mode, InterpolationMode::Linear);
    // Again: nothing changes, no step.
    const int steps = k.document.history().undoCount();
    EXPECT_FALSE(KeyEdits::setModeAtCursor(k.document, s, {PosX}, InterpolationMode::Linear));
    EXPECT_EQ(k.document.history().undoCount(), steps);
    // On a key no segment is at the cursor; a parameter of one key has none.
    ASSERT_TRUE(s.setCursor(0.5f));
    EXPECT_FALSE(KeyEdits::setModeAtCursor(k.document, s, {PosX}, InterpolationMode::Constant));
    EXPECT_FALSE(KeyEdits::setModeAtCursor(k.document, s, {Blur}, InterpolationMode::Constant));
}

}  // namespace
}  // namespace pm
