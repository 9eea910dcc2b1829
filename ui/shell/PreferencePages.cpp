/*
 * Builds the Application and Timeline preference pages from the application's current values. Each
 * page goes to the sheet with a callback that writes the edited values back to the application.
 * The widgets are parented to their page, and the callbacks hold pointers to them, so the values
 * are read when the page is applied. On the Timeline page, signal handlers keep a preset combo, a
 * rate spin box and a drop-frame box consistent, and timeDisplayPreset maps a stored frame
 * duration back to a preset index.
 */
#include "ui/shell/PreferencePages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <cmath>

#include "app/AppSettings.h"
#include "app/CPanZoomApp.h"
#include "app/MemorySettings.h"
#include "core/StringTable.h"
#include "ui/framework/PreferenceSheet.h"

namespace pm::ui {

namespace {

// Index of the Custom entry, just after the three presets in kTimeDisplayRates.
constexpr int kCustom = 3;
// The presets' names ("Seconds", "NTSC", "PAL", "Custom").
constexpr int kTimecodeNames = 232;

}  // namespace

// Compares the duration with each preset's converted duration, and a rate that converts to no
// duration never matches. For example, the duration of 25 frames a second returns 2, and that of
// 24 returns kCustom (3).
int timeDisplayPreset(TickTime frameDuration) {
    for (int i = 0; i < kCustom; ++i) {
        if (AppSettings::frameDurationForFrameRate(kTimeDisplayRates[i]) == frameDuration) {
            return i;
        }
    }
    return kCustom;
}

void addApplicationPage(PreferenceSheet& sheet, CPanZoomApp& app) {
    const MemorySettings memory = app.memorySettings();
    const std::uint64_t physical = MemorySettings::physicalMegabytes();
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    auto* limit = new QCheckBox(QObject::tr("Limit the memory of each picture"), page);
    limit->setChecked(memory.enableMaxMemSize);
    form->addRow(limit);
    QDoubleSpinBox* perPicture =
        preferenceNumber(page, MemorySettings::kMinSourceLimit, MemorySettings::kMaxSourceLimit,
                         1.0, 0, memory.srcMaxMemSize, QObject::tr(" MB"));
    perPicture->setEnabled(memory.enableMaxMemSize);
    QObject::connect(limit, &QCheckBox::toggled, perPicture, &QWidget::setEnabled);
    form->addRow(QObject::tr("Memory of a picture:"), perPicture);
    // The upper bound depends on the machine's physical memory.
    QDoubleSpinBox* target =
        preferenceNumber(page, MemorySettings::kMinTarget, MemorySettings::maximumTarget(physical),
                         1.0, 0, memory.targetMemUsage, QObject::tr(" MB"));
    form->addRow(QObject::tr("Memory to use:"), target);
    const AppSettings& settings = app.settings();
    QDoubleSpinBox* autosave =
        preferenceNumber(page, 0.0, AppSettings::kMostAutosaveMinutes, 1.0, 0,
                         settings.autosaveMinutes, QObject::tr(" minutes"));
    // The special text shows when the value is at its minimum of 0, so 0 minutes reads as Never.
    autosave->setSpecialValueText(QObject::tr("Never"));
    form->addRow(QObject::tr("Keep a copy of unsaved changes every:"), autosave);
    auto* inProject = new QCheckBox(QObject::tr("Keep pictures in the project file"), page);
    inProject->setChecked(settings.imagesInProject);
    form->addRow(inProject);
    auto* search =
        new QCheckBox(QObject::tr("Look for missing pictures where the last one was found"), page);
    search->setChecked(settings.replaceAutoCheck);
    form->addRow(search);
    // Reads the memory settings again when the page is applied, so fields this page does not show
    // keep their values from that moment and only the three shown ones are overwritten.
    sheet.addPage(page, QObject::tr("Application"), [=, &app] {
        MemorySettings chosen = app.memorySettings();
        chosen.enableMaxMemSize = limit->isChecked();
        chosen.srcMaxMemSize = perPicture->value();
        chosen.targetMemUsage = target->value();
        app.setMemorySettings(chosen);
        app.setAutosaveMinutes(static_cast<int>(autosave->value()));
        app.setImagesInProject(inProject->isChecked());
        app.setReplaceAutoCheck(search->isChecked());
    });
}

void addTimeDisplayPage(PreferenceSheet& sheet, CPanZoomApp& app) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    auto* presets = new QComboBox(page);
    presets->addItems(QString::fromUtf8(strings::find(kTimecodeNames)).split('\n'));
    const TickTime now = app.displayFrameDuration();
    QDoubleSpinBox* rate =
        preferenceNumber(page, 1.0, 100.0, 1.0, 2, AppSettings::frameRateForDuration(now),
                         QObject::tr(" frames a second"));
    auto* dropFrame = new QCheckBox(QObject::tr("Drop Frame"), page);
    // Type 0 is drop frame, and the apply callback writes 0 or 1 by the same rule.
    dropFrame->setChecked(app.timecodeType() == 0);
    form->addRow(QObject::tr("Timecode:"), presets);
    form->addRow(QObject::tr("Rate:"), rate);
    form->addRow(dropFrame);
    auto* tips =
        new QCheckBox(QObject::tr("Show tooltips on the timeline and the storyboard"), page);
    tips->setChecked(app.settings().enableTooltips);
    form->addRow(tips);
    // A preset puts its rate in and holds it; Custom lets it be typed. Drop frame only counts
    // for a rate with a fraction.
    const auto follow = [presets, rate, dropFrame] {
        const int preset = presets->currentIndex();
        if (preset >= 0 && preset < kCustom) {
            rate->setValue(kTimeDisplayRates[preset]);
        }
        rate->setEnabled(preset == kCustom);
        dropFrame->setEnabled(std::trunc(rate->value()) != rate->value());
    };
    QObject::connect(presets, &QComboBox::currentIndexChanged, page, follow);
    // Needed for Custom, where typing changes the rate without any change of preset: 29.97 enables
    // the box, while 30 disables it.
    QObject::connect(rate, &QDoubleSpinBox::valueChanged, page, [rate, dropFrame] {
        dropFrame->setEnabled(std::trunc(rate->value()) != rate->value());
    });
    // setCurrentIndex signals only when the index changes, and the combo already sits at 0 after
    // addItems. So follow is called directly as well, which sets the rate and the enabled states
    // for the first preset too.
    presets->setCurrentIndex(timeDisplayPreset(now));
    follow();
    sheet.addPage(page, QObject::tr("Timeline"), [=, &app] {
        const auto duration = AppSettings::frameDurationForFrameRate(rate->value());
        // A rate that gives no frame duration leaves the time display as it was, but the tooltip
        // choice is still applied.
        if (duration) {
            // A ticked box that is disabled, because the rate is a whole number, does not count.
            const bool drop = dropFrame->isEnabled() && dropFrame->isChecked();
            app.setTimeDisplay(*duration, drop ? 0 : 1);
        }
        app.setEnableTooltips(tips->isChecked());
    });
}

}  // namespace pm::ui
