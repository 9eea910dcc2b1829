/*
 * Checks three things: reading from an empty key yields the defaults, the settings survive a save
 * and read through in-memory storage under a "Preview" child, and stored values out of range leave
 * the defaults in place.
 */
#include <gtest/gtest.h>

#include "preview/PreviewSettings.h"
#include "store/MemoryStorage.h"
#include "store/NullKey.h"
#include "store/StoreKey.h"

namespace pm::preview {
namespace {

TEST(PreviewSettings, KeptInThePreviewSectionWithTheirDefaults) {
    // Nothing stored: the defaults.
    PreviewSettings read;
    // A non-default value set beforehand proves the read writes the default, rather than leaving
    // the field untouched.
    read.overscanMode = 2;
    read.exchange(*NullKey::create(), false);
    EXPECT_EQ(read, PreviewSettings{});

    MemoryStorage storage;
    ASSERT_TRUE(storage.open());
    StoreKeyPtr root = storage.root();
    PreviewSettings saved;
    saved.titleSafePercent = 90.0;
    saved.continuous = true;
    saved.overscanMode = 3;
    saved.titleSafe = true;
    saved.scrubAudio = false;
    saved.updateGui = false;
    saved.exchange(*root, true);
    ASSERT_TRUE(root->openChild("Preview"));
    // Reads the stored name and value straight from the child, so the saved layout is checked, not
    // only the round trip.
    EXPECT_EQ(root->openChild("Preview")->getInt("PlaybackOvscnMode", -1), 3);
    PreviewSettings back;
    back.exchange(*root, false);
    EXPECT_EQ(back, saved);

    // Values out of range keep the defaults.
    StoreKeyPtr node = root->openChild("Preview");
    node->setInt("PlaybackOvscnMode", 7);
    node->setDouble("ShowTitleSafe", -5.0);
    PreviewSettings odd;
    odd.exchange(*root, false);
    // `odd` starts default-constructed, so these checks show the out-of-range values were skipped
    // on reading.
    EXPECT_EQ(odd.overscanMode, 0);
    EXPECT_EQ(odd.titleSafePercent, 80.0);
}

}  // namespace
}  // namespace pm::preview
