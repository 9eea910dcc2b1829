/*
 * Edits a VideoFormatDesc copy through four rows, each a preset combo plus, for three of them,
 * spin boxes that are locked unless the combo's last entry, Custom, is chosen. The constructor
 * fills the widgets from the copy, picks the matching presets and applies them once by hand. Only
 * then does it connect the signals, and from that point every widget change writes straight into
 * m_format. The choose methods write a preset's values into m_format first and then update the
 * spin boxes with their signals blocked, so each value reaches m_format only once.
 */
#include "ui/shell/VideoFormatDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpinBox>
#include <cmath>

#include "core/StringTable.h"

namespace pm::ui {

namespace {

// String-table id of the entry added after each preset list; its index equals the preset count,
// which the choose methods treat as custom.
constexpr int kCustom = 210;
// Sides up to 4096, so that the 3840-wide preset can also be typed.
constexpr int kMinSide = 32;
constexpr int kMaxSide = 4096;

// The combo stretches with factor 1 and the right widget keeps its natural width; zero margins
// keep the pair aligned with single-widget rows.
QWidget* pair(QWidget* parent, QWidget* left, QWidget* right) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left, 1);
    layout->addWidget(right);
    return box;
}

QString custom() {
    return QString::fromUtf8(strings::find(kCustom));
}

}  // namespace

VideoFormatDialog::VideoFormatDialog(const VideoFormatDesc& format, QWidget* parent)
    : QDialog(parent), m_format(format) {
    setWindowTitle(tr("Video Format"));
    auto* form = new QFormLayout(this);

    m_sizes = new QComboBox(this);
    for (const FrameSizePreset& p : frameSizePresets()) {
        m_sizes->addItem(QString::fromUtf8(p.name));
    }
    m_sizes->addItem(custom());
    m_width = new QSpinBox(this);
    m_height = new QSpinBox(this);
    for (QSpinBox* side : {m_width, m_height}) {
        side->setRange(kMinSide, kMaxSide);
    }
    auto* sides = new QWidget(this);
    auto* sidesLayout = new QHBoxLayout(sides);
    sidesLayout->setContentsMargins(0, 0, 0, 0);
    sidesLayout->addWidget(m_width);
    sidesLayout->addWidget(m_height);
    form->addRow(tr("Frame size:"), pair(this, m_sizes, sides));

    m_aspects = new QComboBox(this);
    for (const PixelAspectPreset& p : pixelAspectPresets()) {
        m_aspects->addItem(QString::fromUtf8(p.name));
    }
    m_aspects->addItem(custom());
    m_aspect = new QDoubleSpinBox(this);
    m_aspect->setRange(0.1, 2.0);
    m_aspect->setDecimals(2);
    form->addRow(tr("Pixel aspect:"), pair(this, m_aspects, m_aspect));

    m_rates = new QComboBox(this);
    for (const FrameRatePreset& p : frameRatePresets()) {
        m_rates->addItem(QString::fromUtf8(p.name));
    }
    m_rates->addItem(custom());
    m_rate = new QDoubleSpinBox(this);
    m_rate->setRange(1.0, 100.0);
    m_rate->setDecimals(2);
    form->addRow(tr("Frame rate:"), pair(this, m_rates, m_rate));

    m_fields = new QComboBox(this);
    for (const FieldOrderChoice& c : fieldOrderChoices()) {
        m_fields->addItem(QString::fromUtf8(strings::find(c.nameId)), c.code);
    }
    form->addRow(tr("Fields:"), m_fields);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    // What the record holds picks the presets; a field order outside the list is upper first.
    m_format.fieldOrder = normalizedFieldOrder(m_format.fieldOrder);
    m_width->setValue(m_format.width);
    m_height->setValue(m_format.height);
    m_aspect->setValue(m_format.pixelAspect);
    // The rate shown is 2.7e7 divided by the frame duration, so 900'900 shows about 29.97; a zero
    // or negative duration falls back to 900'900 to avoid dividing by it.
    m_rate->setValue(
        2.7e7 / static_cast<double>(m_format.frameDuration > 0 ? m_format.frameDuration : 900'900));
    // findData matches the normalized field order against the codes stored as item data.
    m_fields->setCurrentIndex(m_fields->findData(m_format.fieldOrder));
    {
        // Each combo takes the index its match function returns, and an index at or past the
        // preset count selects Custom. m_format is then put back to the values as opened.
        const VideoFormatDesc opened = m_format;
        m_sizes->setCurrentIndex(matchFrameSize(opened.width, opened.height));
        m_aspects->setCurrentIndex(matchPixelAspect(opened.pixelAspect));
        m_rates->setCurrentIndex(matchFrameRate(opened.frameDuration));
        m_format = opened;
    }
    // Run by hand because the combos are not connected yet. A matched preset rewrites and locks
    // its spin boxes, while Custom leaves the opened values editable.
    chooseSize(m_sizes->currentIndex());
    chooseAspect(m_aspects->currentIndex());
    chooseRate(m_rates->currentIndex());

    // From here on every combo and spin box change updates m_format, so format() always reflects
    // the widgets.
    connect(m_sizes, &QComboBox::currentIndexChanged, this, &VideoFormatDialog::chooseSize);
    connect(m_aspects, &QComboBox::currentIndexChanged, this, &VideoFormatDialog::chooseAspect);
    connect(m_rates, &QComboBox::currentIndexChanged, this, &VideoFormatDialog::chooseRate);
    connect(m_width, &QSpinBox::valueChanged, this, [this](int v) { m_format.width = v; });
    connect(m_height, &QSpinBox::valueChanged, this, [this](int v) { m_format.height = v; });
    connect(m_aspect, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { m_format.pixelAspect = static_cast<float>(v); });
    connect(m_rate, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { m_format.frameDuration = frameDurationForRate(v); });
    connect(m_fields, &QComboBox::currentIndexChanged, this,
            [this] { m_format.fieldOrder = m_fields->currentData().toInt(); });
}

// An index past the presets keeps the current width and height and only unlocks the boxes. For a
// preset, m_format is set first and the boxes follow.
void VideoFormatDialog::chooseSize(int index) {
    const auto presets = frameSizePresets();
    const bool custom = index >= static_cast<int>(presets.size());
    if (!custom) {
        const FrameSizePreset& p = presets[static_cast<std::size_t>(index)];
        m_format.width = p.width;
        m_format.height = p.height;
        // Blocks the valueChanged lambdas so they do not write into m_format a second time.
        const QSignalBlocker w(m_width);
        const QSignalBlocker h(m_height);
        m_width->setValue(p.width);
        m_height->setValue(p.height);
    }
    m_width->setEnabled(custom);
    m_height->setEnabled(custom);
}

void VideoFormatDialog::chooseAspect(int index) {
    const auto presets = pixelAspectPresets();
    const bool custom = index >= static_cast<int>(presets.size());
    if (!custom) {
        m_format.pixelAspect = presets[static_cast<std::size_t>(index)].pixelAspect;
        const QSignalBlocker block(m_aspect);
        m_aspect->setValue(m_format.pixelAspect);
    }
    m_aspect->setEnabled(custom);
}

void VideoFormatDialog::chooseRate(int index) {
    const auto presets = frameRatePresets();
    const bool custom = index >= static_cast<int>(presets.size());
    if (!custom) {
        m_format.frameDuration = presets[static_cast<std::size_t>(index)].frameDuration;
        const QSignalBlocker block(m_rate);
        // Shows the preset's rate from its duration; for example, a duration of 1'080'000 shows
        // 25.00.
        m_rate->setValue(2.7e7 / static_cast<double>(m_format.frameDuration));
    }
    m_rate->setEnabled(custom);
}

}  // namespace pm::ui
