#pragma once

#include <QDialog>

#include "core/VideoFormat.h"

class QComboBox;
class QDoubleSpinBox;
class QSpinBox;

namespace pm::ui {

// "Video Format": the frame size, pixel aspect, frame rate and field order of a video format,
// each from its presets or, with "Custom", typed. Choosing a preset puts its values in place and
// locks them; Custom unlocks them. Cancel leaves the caller's format as it was.
class VideoFormatDialog : public QDialog {
    Q_OBJECT
public:
    explicit VideoFormatDialog(const VideoFormatDesc& format, QWidget* parent = nullptr);

    // The format as the dialog holds it now.
    VideoFormatDesc format() const { return m_format; }

    QComboBox* sizes() const { return m_sizes; }
    QComboBox* aspects() const { return m_aspects; }
    QComboBox* rates() const { return m_rates; }
    QComboBox* fields() const { return m_fields; }
    QSpinBox* widthEdit() const { return m_width; }
    QSpinBox* heightEdit() const { return m_height; }
    QDoubleSpinBox* aspectEdit() const { return m_aspect; }
    QDoubleSpinBox* rateEdit() const { return m_rate; }

private:
    void chooseSize(int index);
    void chooseAspect(int index);
    void chooseRate(int index);

    VideoFormatDesc m_format;
    QComboBox* m_sizes = nullptr;
    QComboBox* m_aspects = nullptr;
    QComboBox* m_rates = nullptr;
    QComboBox* m_fields = nullptr;
    QSpinBox* m_width = nullptr;
    QSpinBox* m_height = nullptr;
    QDoubleSpinBox* m_aspect = nullptr;
    QDoubleSpinBox* m_rate = nullptr;
};

}  // namespace pm::ui
