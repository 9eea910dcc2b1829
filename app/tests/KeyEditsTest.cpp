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

TEST(KeyEdits, AddingAndDeletingNameTheirStepByHowMany) {
    Keys k;
    Scene& s = *k.scene;
    // PosX has a key at the cursor already: only Y is added.
    EXPECT_EQ(KeyEdits::addAtCursor(k.document, s, {PosX, PosY}), 1);
    EXPECT_EQ(k.undoName(), "Keyframe Added");
    EXPECT_EQ(KeyEdits::addAtCursor(k.document, s, {OffX, OffY, Blur}), 3);
    EXPECT_EQ(k.undoName(), "Keyframes Added");
    const int steps = k.document.history().undoCount();
    EXPECT_EQ(KeyEdits::addAtCursor(k.document, s, {Blur}), 0);
    EXPECT_EQ(k.document.history().undoCount(), steps);
    ASSERT_TRUE(s.selectKey(PosX, 1));
    EXPECT_EQ(KeyEdits::deleteSelected(k.document, s), 1);
    EXPECT_EQ(k.undoName(), "Keyframe Deleted");
    ASSERT_TRUE(s.selectKey(OffX, 0));
    ASSERT_TRUE(s.selectKey(OffY, 0));
    EXPECT_EQ(KeyEdits::deleteSelected(k.document, s), 2);
    EXPECT_EQ(k.undoName(), "Keyframes Deleted");
}

// A second scene of `seconds`, current, its cursor at `cursor`.
Scene& secondScene(Keys& k, double seconds, float cursor) {
    const int id = k.project.insertSceneAt(k.project.projectLength(), "", secondsToTicks(seconds));
    Scene& s = *k.project.sceneById(id);
    s.deleteAllKeys();
    EXPECT_TRUE(s.setCursor(cursor));
    k.document.history().record(4024);
    return s;
}

TEST(KeyEdits, CopiedKeysPasteAtTheCursorOfAnotherSceneKeepingTheirTimes) {
    Keys k;
    Scene& a = *k.scene;  // 5 s (the built-in scene's length), keys at 0, 0.5, 1
    ASSERT_EQ(a.length(), 5 * kTicksPerSecond);
    ASSERT_TRUE(a.selectKey(PosX, 0));
    ASSERT_TRUE(a.selectKey(PosX, 1));
    ASSERT_TRUE(a.selectKey(PosY, 0));
    const auto copied = KeyEdits::copySelected(a);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->kind, ItemList::Kind::Keyframes);
    EXPECT_EQ(copied->keys.size(), 3u);
    EXPECT_EQ(copied->span, secondsToTicks(2.5));

    Scene& b = secondScene(k, 10.0, 0.5f);
    int asked = 0;
    EXPECT_TRUE(KeyEdits::paste(k.document, b, *copied, [&](int) { return ++asked, true; }));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(k.undoName(), "Paste Keyframes");
    KeyframeDesc key;
    ASSERT_EQ(b.keyCount(PosX), 2);
    ASSERT_TRUE(b.getKey(PosX, 1, key));
    EXPECT_NEAR(key.time, 0.75, 1e-6);  // 2.5 s after the cursor in 10 s
    EXPECT_FLOAT_EQ(key.value, 0.6f);
    ASSERT_EQ(b.keyCount(PosY), 1);

    // Again at the same place: keys are there, 523 asks; Cancel changes nothing.
    const int steps = k.document.history().undoCount();
    EXPECT_FALSE(KeyEdits::paste(k.document, b, *copied, [&](int id) {
        EXPECT_EQ(id, 523);
        return false;
    }));
    EXPECT_EQ(k.document.history().undoCount(), steps);
    EXPECT_EQ(b.keyCount(PosX), 2);
    // A list of something else is not pasted.
    ItemList files;
    files.files = {"a.jpg"};
    EXPECT_FALSE(KeyEdits::paste(k.document, b, files, {}));
}

TEST(KeyEdits, ASpanPastTheEndAsksToLengthenTheScene) {
    // Keys over 2 s, pasted a second before the end of a 10 s scene.
    ItemList list;
    list.kind = ItemList::Kind::Keyframes;
    list.span = 2 * kTicksPerSecond;
    for (const float at : {0.0f, 0.4f, 1.0f}) {  // at 0, 0.8 s and 2 s of the span
        KeyframeDesc key;
        key.time = at;
        key.value = 0.25f;
        list.keys.push_back({Blur, key});
    }
    {
        Keys k;
        Scene& b = secondScene(k, 10.0, 0.9f);
        EXPECT_TRUE(KeyEdits::paste(k.document, b, list, [](int id) { return id != 524; }));
        // Cancel: only what falls in the first second is pasted.
        EXPECT_EQ(b.keyCount(Blur), 2);
        EXPECT_EQ(b.length(), 10 * kTicksPerSecond);
    }
    Keys k;
    Scene& b = secondScene(k, 10.0, 0.9f);
    EXPECT_TRUE(KeyEdits::paste(k.document, b, list, [](int) { return true; }));
    // OK: the scene grows by a second, the cursor keeps its time, every key is there.
    // (A float cursor's time is good to a few ticks.)
    EXPECT_NEAR(static_cast<double>(b.length()), 11.0 * kTicksPerSecond, 100.0);
    EXPECT_NEAR(b.cursor(), 9.0 / 11.0, 1e-6);
    ASSERT_EQ(b.keyCount(Blur), 3);
    KeyframeDesc last;
    ASSERT_TRUE(b.getKey(Blur, 2, last));
    EXPECT_NEAR(last.time, 1.0, 1e-6);
    EXPECT_EQ(k.undoName(), "Paste Keyframes");
    ASSERT_TRUE(k.document.history().undo());
    EXPECT_EQ(b.keyCount(Blur), 0);
}

}  // namespace
}  // namespace pm
