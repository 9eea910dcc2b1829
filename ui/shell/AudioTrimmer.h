#pragma once

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/Waveform.h"
#include "core/TickTime.h"

namespace pm {
class SoundPlayer;
class SoundTrack;
}  // namespace pm

namespace pm::ui {

// The Audio Properties dialog's trimmer: the sound's outline (worked out on a thread of its own),
// the trimmed part between the in and out points with its fades, and a cursor of its own. A click
// moves the cursor; the in and out points are dragged. It holds its own copy of the sound and
// plays it, whole from the cursor or only the trimmed part, with a 100 ms timer moving the
// cursor along.
class AudioTrimmer : public QWidget {
    Q_OBJECT
public:
    explicit AudioTrimmer(QWidget* parent = nullptr);
    ~AudioTrimmer() override;

    // The sound to show and play (a file, or an embedded copy's bytes); false, with the sound's
    // own message in `problem`, when it does not load. An empty file shows none.
    bool load(const std::string& file, std::shared_ptr<const std::vector<std::uint8_t>> embedded,
              std::string* problem);
    bool hasSound() const;
    // The sound's length in ticks (as decoded), 0 without one.
    TickTime soundLength() const;
    // "Audio: 2 Channel(s), 44.100kHz, 16Bit", or "No Audio".
    std::string description() const;

    // The axis (the sound's length, or 60 s without one) and the times drawn on it.
    void setTimes(TickTime length, TickTime in, TickTime out, TickTime fadeIn, TickTime fadeOut);
    // The cursor, a fraction of the length.
    double position() const { return m_cursor; }
    void setPosition(double cursor);

    void play(bool trimmed);
    void stop();
    bool playing() const { return m_playing; }
    // The outline once it is there (empty before, and without a sound).
    const std::vector<WavePeak>& peaks() const { return m_peaks; }
    QSize sizeHint() const override { return {420, 90}; }

signals:
    void cursorMoved(double cursor);
    void inDragged(pm::TickTime in);
    void outDragged(pm::TickTime out);
    void playingChanged(bool playing);
    // The outline is ready.
    void outlined();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Grab { None, Cursor, In, Out };
    void startOutline(const std::string& file,
                      std::shared_ptr<const std::vector<std::uint8_t>> embedded);
    void stopOutline();
    void follow();
    double xOf(TickTime t) const;
    TickTime timeAt(double x) const;

    std::unique_ptr<SoundTrack> m_sound;
    std::unique_ptr<SoundPlayer> m_player;
    std::vector<WavePeak> m_peaks;
    std::thread m_outliner;
    std::shared_ptr<std::atomic<bool>> m_cancel;
    TickTime m_length = 60 * kTicksPerSecond;
    TickTime m_in = 0;
    TickTime m_out = 0;
    TickTime m_fadeIn = 0;
    TickTime m_fadeOut = 0;
    double m_cursor = 0.0;
    bool m_playing = false;
    bool m_trimmedPlay = false;
    double m_playFrom = 0.0;
    QTimer m_timer;
    Grab m_grab = Grab::None;
};

}  // namespace pm::ui
