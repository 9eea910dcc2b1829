/*
 * Checks that the video format dialog opens on the size, pixel aspect and rate presets matching
 * its record, falling back to Custom with the fields unlocked. It also checks that choosing
 * presets or editing custom values updates the format the dialog returns.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include "ui/shell/VideoFormatDialog.h"

namespace pm::ui {
namespace {

// Builds a record holding just the fields the dialog shows.
VideoFormatDesc format(int width, int height, float aspect, std::int32_t fields,
                       TickTime duration) {
    VideoFormatDesc f;
    f.width = width;
    f.height = height;
    f.pixelAspect = aspect;
    f.fieldOrder = fields;
    f.frameDuration = duration;
    return f;
}

TEST(VideoFormatDialog, OpensOnThePresetsTheRecordMatches) {
    const struct {
        VideoFormatDesc in;
        QString size;
        bool sizeEditable;
        QString aspect;
        QString rate;
        std::int32_t fields;
    } cases[] = {
        {format(1280, 720, 1.0f, kFullFrame, 1'080'000), "HD 720", false, "Square Pixel", "PAL",
         kFullFrame},
        {format(1280, 721, 1.2f, kLowerFieldFirst, 900'900), "Custom", true, "D1 NTSC 16:9", "NTSC",
         kLowerFieldFirst},
        {format(3840, 2160, 1.25f, 7, 555'555), "UHD 2160", false, "Custom", "Custom",
         kUpperFieldFirst},  // an unknown field order reads as upper field first
    };
    // Each row pairs a record with the presets expected. For example, 1280 x 721 matches no size
    // preset, while an aspect of 1.25 and a duration of 555'555 match no aspect or rate preset.
    for (const auto& c : cases) {
        VideoFormatDialog dialog(c.in);
        EXPECT_EQ(dialog.sizes()->currentText(), c.size);
        EXPECT_EQ(dialog.widthEdit()->isEnabled(), c.sizeEditable);
        EXPECT_EQ(dialog.aspects()->currentText(), c.aspect);
        // The aspect value is editable only on Custom.
        EXPECT_EQ(dialog.aspectEdit()->isEnabled(), c.aspect == "Custom");
        EXPECT_EQ(dialog.rates()->currentText(), c.rate);
        EXPECT_EQ(dialog.format().fieldOrder, c.fields);
        // Opening changes nothing but the field order's reading.
        EXPECT_EQ(dialog.format().width, c.in.width);
        EXPECT_EQ(dialog.format().frameDuration, c.in.frameDuration);
    }
}

TEST(VideoFormatDialog, PresetsFillAndLockCustomUnlocksAndEditsStore) {
    VideoFormatDialog dialog(format(720, 480, 0.9f, kUpperFieldFirst, 900'900));
    // A size preset fills width and height and locks them; Vertical 1080 is 1080 wide and 1920
    // high.
    dialog.sizes()->setCurrentText("Vertical 1080");
    EXPECT_EQ(dialog.format().width, 1080);
    EXPECT_EQ(dialog.format().height, 1920);
    EXPECT_EQ(dialog.heightEdit()->value(), 1920);
    EXPECT_FALSE(dialog.heightEdit()->isEnabled());

    dialog.sizes()->setCurrentText("Custom");
    ASSERT_TRUE(dialog.widthEdit()->isEnabled());
    dialog.widthEdit()->setValue(1000);
    EXPECT_EQ(dialog.format().width, 1000);

    dialog.rates()->setCurrentText("Custom");
    EXPECT_EQ(dialog.format().frameDuration, 900'900);  // unlocked, not yet edited
    dialog.rateEdit()->setValue(24.0);
    // The duration is in ticks per frame: 24 fps gives 2.7e7 / 24 = 1'125'000, by the formula in
    // the comment below.
    EXPECT_EQ(dialog.format().frameDuration, 1'125'000);
    dialog.rateEdit()->setValue(29.97);
    EXPECT_EQ(dialog.format().frameDuration, 900'901);  // trunc(2.7e7 / 29.97 + 0.5)
    dialog.aspects()->setCurrentText("Anamorphic 2:1");
    EXPECT_EQ(dialog.format().pixelAspect, 2.0f);
    // The third field order entry is full frame.
    dialog.fields()->setCurrentIndex(2);
    EXPECT_EQ(dialog.format().fieldOrder, kFullFrame);
}

}  // namespace
}  // namespace pm::ui
