/*
 * A widget that loads one sound and plays it. It draws the sound's waveform outline with the
 * trimmed region shaded, fade ramps, in and out handles and a playback cursor. The cursor is a
 * fraction from 0 to 1 of the length given to setTimes. A click or drag moves the cursor directly,
 * but dragging a handle only emits the new time, and the handles move when the owner calls
 * setTimes. Each load starts a thread with its own decoder that computes the outline peaks and
 * posts them back queued. stopOutline cancels and joins that thread before the next load and in
 * the destructor. Playback starts the player at the cursor, and a 100 ms timer moves the cursor by
 * the player's clock until the end.
 */
#include "ui/shell/AudioTrimmer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "audio/AudioDecoder.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundTrack.h"

namespace pm::ui {

namespace {

// As many columns as any trimmer is wide, and more: a wide dialog still draws every pixel.
constexpr int kColumns = 4096;
// Pixels left blank at each side; xOf, timeAt and the painting all share it.
constexpr int kMargin = 6;
// How many pixels from a handle a press or hover still counts as on it.
constexpr double kGrab = 4.0;
// The interval of the timer that moves the cursor during playback.
constexpr int kTickMs = 100;

}  // namespace

// Mouse tracking sends moves without a pressed button, so the pointer shape can change over a
// handle.
AudioTrimmer::AudioTrimmer(QWidget* parent)
    : QWidget(parent),
      m_sound(std::make_unique<SoundTrack>()),
      m_player(std::make_unique<SoundPlayer>(*m_sound)) {
    setMinimumHeight(70);
    setMouseTracking(true);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &AudioTrimmer::follow);
}

// The outline thread captures this, and a std::thread that is still joinable when destroyed calls
// std::terminate, so it is joined here.
AudioTrimmer::~AudioTrimmer() {
    m_player->stop();
    stopOutline();
}

// Playback and any outline in progress stop, and the old peaks go. Until new peaks arrive, paint
// draws a flat line. An empty file name clears the sound and counts as success. On a failure the
// problem text is written only when a place for it was given.
bool AudioTrimmer::load(const std::string& file,
                        std::shared_ptr<const std::vector<std::uint8_t>> embedded,
                        std::string* problem) {
    stop();
    stopOutline();
    m_peaks.clear();
    update();
    if (file.empty()) {
        m_sound->clear();
        return true;
    }
    const AudioStatus status =
        embedded ? m_sound->openEmbedded(file, embedded) : m_sound->open(file);
    if (!status.ok()) {
        if (problem != nullptr) {
            *problem = status.text;
        }
        return false;
    }
    startOutline(file, std::move(embedded));
    return true;
}

void AudioTrimmer::startOutline(const std::string& file,
                                std::shared_ptr<const std::vector<std::uint8_t>> embedded) {
    // A fresh flag for each outline, shared with its thread. Frames are the duration times the
    // rate: 2.5 s at 44100 Hz gives 110250.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    const long long frames =
        std::llround(m_sound->duration() * static_cast<double>(m_sound->format().rate));
    // The thread has a decoder of its own; the peaks come back to the interface thread queued,
    // and the destructor joins the thread before the widget goes.
    m_outliner = std::thread([this, file, embedded, frames, cancel = m_cancel] {
        AudioDecoder decoder;
        const AudioStatus status =
            embedded ? decoder.openMemory(embedded, file) : decoder.open(file);
        if (!status.ok()) {
            return;
        }
        std::vector<WavePeak> peaks = computeWaveform(decoder, frames, kColumns, *cancel);
        // A cancelled or empty outline posts nothing, and the widget keeps drawing the flat line.
        if (peaks.empty() || cancel->load()) {
            return;
        }
        // With this as the context and a queued connection, the lambda runs on the widget's
        // thread, so m_peaks is only touched there.
        QMetaObject::invokeMethod(
            this,
            [this, peaks = std::move(peaks)]() mutable {
                m_peaks = std::move(peaks);
                update();
                emit outlined();
            },
            Qt::QueuedConnection);
    });
}

// The flag lets computeWaveform stop early, and then the call waits for the thread. Without an
// outline there is no flag and no joinable thread, and the call does nothing.
void AudioTrimmer::stopOutline() {
    if (m_cancel) {
        m_cancel->store(true);
    }
    if (m_outliner.joinable()) {
        m_outliner.join();
    }
}

bool AudioTrimmer::hasSound() const {
    return m_sound->isPresent();
}

// Seconds times ticks per second, rounded half up; 0 without a sound.
TickTime AudioTrimmer::soundLength() const {
    return hasSound() ? static_cast<TickTime>(
                            m_sound->duration() * static_cast<double>(kTicksPerSecond) + 0.5)
                      : 0;
}

std::string AudioTrimmer::description() const {
    return m_sound->description();
}

void AudioTrimmer::setTimes(TickTime length, TickTime in, TickTime out, TickTime fadeIn,
                            TickTime fadeOut) {
    // At least 1, so xOf, play, follow and the mouse handlers never divide by zero; no sound gives
    // length 0, stored as 1.
    m_length = std::max<TickTime>(length, 1);
    m_in = in;
    m_out = out;
    m_fadeIn = fadeIn;
    m_fadeOut = fadeOut;
    if (hasSound()) {
        m_sound->setTimes(in, out, fadeIn, fadeOut);
    }
    update();
}

// The cursor is clamped to 0..1, and cursorMoved is emitted only on a real change.
void AudioTrimmer::setPosition(double cursor) {
    cursor = std::clamp(cursor, 0.0, 1.0);
    if (cursor != m_cursor) {
        m_cursor = cursor;
        update();
        emit cursorMoved(m_cursor);
    }
}

// In trimmed play the cursor first jumps to the in point. A cursor at the end restarts from 0.
// Otherwise the start is the cursor fraction times the length: 0.5 of 10 s starts at 5 s.
// m_playFrom is kept because follow adds the player's clock to it.
void AudioTrimmer::play(bool trimmed) {
    if (!hasSound()) {
        return;
    }
    stop();
    if (trimmed) {
        setPosition(static_cast<double>(m_in) / static_cast<double>(m_length));
    }
    const double seconds = m_cursor >= 0.999999 ? 0.0 : m_cursor * ticksToSeconds(m_length);
    m_playFrom = seconds;
    m_trimmedPlay = trimmed;
    // Without a sound card the clock still runs, and the cursor with it.
    m_player->startPlayback(seconds, trimmed);
    m_playing = true;
    m_timer.start();
    emit playingChanged(true);
}

// Safe when nothing plays; playingChanged is emitted only when playback was running.
void AudioTrimmer::stop() {
    m_timer.stop();
    m_player->stop();
    if (m_playing) {
        m_playing = false;
        emit playingChanged(false);
    }
}

// The end is the out point in trimmed play and the whole length otherwise, and the cursor never
// passes it. From 2 s with 3.5 s on the clock and the out point at 5 s, seconds is 5.5: the cursor
// stops at 5 s and playback ends.
void AudioTrimmer::follow() {
    const double seconds = m_playFrom + m_player->clockSeconds();
    const double end = m_trimmedPlay ? ticksToSeconds(m_out) : ticksToSeconds(m_length);
    setPosition(std::min(seconds, end) / ticksToSeconds(m_length));
    if (seconds >= end) {
        stop();
    }
}

// With a widget 212 pixels wide, the drawing width is 200; half the length then maps to 6 + 100 =
// 106.
double AudioTrimmer::xOf(TickTime t) const {
    const double width = std::max(1, this->width() - 2 * kMargin);
    return kMargin + width * static_cast<double>(t) / static_cast<double>(m_length);
}

// Inverse of xOf: the pointer is clamped to the drawing area and the time rounded, so a drag past
// either edge gives 0 or the length.
TickTime AudioTrimmer::timeAt(double x) const {
    const double width = std::max(1, this->width() - 2 * kMargin);
    const double fraction = std::clamp((x - kMargin) / width, 0.0, 1.0);
    return static_cast<TickTime>(std::llround(fraction * static_cast<double>(m_length)));
}

void AudioTrimmer::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    const double middle = height() / 2.0;
    const double half = height() / 2.0 - 4;
    const bool sound = hasSound();
    // The trimmed part, lighter; the rest stays dark.
    if (sound) {
        painter.fillRect(QRectF(QPointF(xOf(m_in), 0), QPointF(xOf(m_out), height())),
                         colours.color(QPalette::AlternateBase));
    }
    // The outline: each pixel the lowest and highest of the columns it covers.
    if (!m_peaks.empty()) {
        const double width = std::max(1, this->width() - 2 * kMargin);
        const int count = static_cast<int>(m_peaks.size());
        const QColor inside = colours.color(QPalette::Highlight);
        const QColor outside = colours.color(QPalette::Mid);
        // Pixel x covers peak columns from x·count/width up to the next pixel's start: 4096 peaks
        // over 200 pixels give columns 0 to 19 for x = 0. At least one column each when peaks are
        // fewer than pixels.
        for (int x = 0; x < static_cast<int>(width); ++x) {
            const int first = static_cast<int>(x * count / width);
            const int last = std::max(first + 1, static_cast<int>((x + 1) * count / width));
            // Starting at zero makes every line cross the middle even when a column is all
            // positive or all negative.
            float low = 0.0f;
            float high = 0.0f;
            for (int c = first; c < std::min(last, count); ++c) {
                low = std::min(low, m_peaks[static_cast<std::size_t>(c)].low);
                high = std::max(high, m_peaks[static_cast<std::size_t>(c)].high);
            }
            // Each pixel's centre is coloured by whether its time lies between the in and out
            // points.
            const double px = kMargin + x + 0.5;
            const TickTime at = timeAt(px);
            painter.setPen(at >= m_in && at <= m_out ? inside : outside);
            // y grows downward, so the high peak is subtracted to draw it above the middle; peaks
            // scale to half the height less 4 pixels.
            painter.drawLine(QPointF(px, middle - high * half), QPointF(px, middle - low * half));
        }
    } else {
        painter.setPen(colours.color(QPalette::Mid));
        painter.drawLine(QPointF(kMargin, middle), QPointF(width() - kMargin, middle));
        if (!sound) {
            painter.setPen(colours.color(QPalette::PlaceholderText));
            painter.drawText(rect(), Qt::AlignCenter, tr("No Audio"));
        }
    }
    if (sound) {
        // The fades as ramps over the trimmed part, the in and out points as handles.
        painter.setPen(QPen(colours.color(QPalette::Text), 1, Qt::DashLine));
        const double top = 3;
        const double bottom = height() - 3;
        painter.drawLine(QPointF(xOf(m_in), bottom), QPointF(xOf(m_in + m_fadeIn), top));
        painter.drawLine(QPointF(xOf(m_out - m_fadeOut), top), QPointF(xOf(m_out), bottom));
        painter.setPen(QPen(colours.color(QPalette::Text), 2));
        for (const TickTime t : {m_in, m_out}) {
            const double x = xOf(t);
            painter.drawLine(QPointF(x, 0), QPointF(x, height()));
        }
    }
    // The cursor is drawn even without a sound, at its fraction of the length.
    painter.setPen(QPen(QColor(230, 160, 40), 1));
    const double cursor = xOf(static_cast<TickTime>(m_cursor * static_cast<double>(m_length)));
    painter.drawLine(QPointF(cursor, 0), QPointF(cursor, height()));
}

// Presses while playing and buttons other than the left one are ignored. Out is tested before In,
// so when the handles lie within kGrab of each other the press takes Out. Anywhere else the cursor
// jumps to the pointer and follows the drag.
void AudioTrimmer::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_playing) {
        return;
    }
    const double x = event->position().x();
    if (hasSound() && std::abs(x - xOf(m_out)) <= kGrab) {
        m_grab = Grab::Out;
    } else if (hasSound() && std::abs(x - xOf(m_in)) <= kGrab) {
        m_grab = Grab::In;
    } else {
        m_grab = Grab::Cursor;
        setPosition(static_cast<double>(timeAt(x)) / static_cast<double>(m_length));
    }
}

// A grabbed handle only emits the time under the pointer. Without a grab, the pointer shape shows
// whether a handle could be taken, and never while playing.
void AudioTrimmer::mouseMoveEvent(QMouseEvent* event) {
    const double x = event->position().x();
    switch (m_grab) {
        case Grab::Cursor:
            setPosition(static_cast<double>(timeAt(x)) / static_cast<double>(m_length));
            break;
        case Grab::In:
            emit inDragged(timeAt(x));
            break;
        case Grab::Out:
            emit outDragged(timeAt(x));
            break;
        case Grab::None: {
            const bool edge =
                hasSound() && !m_playing &&
                (std::abs(x - xOf(m_in)) <= kGrab || std::abs(x - xOf(m_out)) <= kGrab);
            setCursor(edge ? Qt::SizeHorCursor : Qt::ArrowCursor);
            break;
        }
    }
}

// Any release ends the drag, whichever button it was.
void AudioTrimmer::mouseReleaseEvent(QMouseEvent* /*event*/) {
    m_grab = Grab::None;
}

}  // namespace pm::ui
