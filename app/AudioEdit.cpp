/*
 * Holds the Audio Properties working values and keeps them consistent on every change. Each setter
 * clamps in, out and the fades so that 0 <= in < out <= the sound's length and both fades fit in
 * the trimmed span. A record whose sound did not load is kept whole in m_unread and written back
 * unchanged, while the trim fields stay 0 and the setters leave them there. Choosing or removing a
 * sound drops that record.
 */
#include "app/AudioEdit.h"

#include <algorithm>
#include <cmath>

namespace pm {

AudioEdit::AudioEdit(const ProjectSettings& record, std::optional<TickTime> soundLength)
    : m_file(soundLength ? record.soundFile : std::string()),
      m_soundLength(soundLength),
      m_projectLength(record.projectLength) {
    if (!m_soundLength) {
        if (!record.soundFile.empty()) {
            m_unread = record;
        }
        return;
    }
    m_in = record.soundIn;
    // A stored out of 0 means the whole sound: with a sound of 10,000 ticks, out becomes 10,000.
    m_out = record.soundOut == 0 ? *m_soundLength : record.soundOut;
    m_fadeIn = record.soundFadeIn;
    m_fadeOut = record.soundFadeOut;
    // A record from an older sound of other length is brought within this one.
    setOut(m_out);
    setIn(m_in);
}

void AudioEdit::choose(const std::string& file, TickTime soundLength) {
    m_unread.reset();
    m_file = file;
    // A zero or negative length is raised to 1 tick, so that in < out can still hold.
    m_soundLength = std::max<TickTime>(soundLength, 1);
    m_in = 0;
    m_out = *m_soundLength;
    keepFades();
}

void AudioEdit::remove() {
    m_unread.reset();
    m_file.clear();
    m_soundLength.reset();
    m_in = m_out = m_fadeIn = m_fadeOut = 0;
}

void AudioEdit::setIn(TickTime in) {
    if (!hasSound()) {
        return;
    }
    // The upper bound out - 1 keeps at least one tick trimmed.
    m_in = std::clamp<TickTime>(in, 0, m_out - 1);
    keepFades();
}

void AudioEdit::setOut(TickTime out) {
    if (!hasSound()) {
        return;
    }
    // The lower bound min(in + 1, length) keeps out past in where there is room. When in is
    // already at the end, out equals the length and the next line pulls in to length - 1.
    m_out = std::clamp<TickTime>(out, std::min(m_in + 1, soundLength()), soundLength());
    m_in = std::min(m_in, m_out - 1);
    keepFades();
}

void AudioEdit::setTrimmed(TickTime length) {
    setOut(m_in + std::max<TickTime>(length, 1));
}

void AudioEdit::setFadeIn(TickTime fade) {
    m_fadeIn = std::clamp<TickTime>(fade, 0, trimmed());
}

void AudioEdit::setFadeOut(TickTime fade) {
    m_fadeOut = std::clamp<TickTime>(fade, 0, trimmed());
}

void AudioEdit::keepFades() {
    // The max with 0 keeps clamp's upper bound from dropping below its lower one; with no sound
    // the trim is 0, so both fades become 0.
    m_fadeIn = std::clamp<TickTime>(m_fadeIn, 0, std::max<TickTime>(trimmed(), 0));
    m_fadeOut = std::clamp<TickTime>(m_fadeOut, 0, std::max<TickTime>(trimmed(), 0));
}

void AudioEdit::setInAtCursor(double cursor) {
    // The fraction is scaled by the length and rounded: 0.25 of 10,000 ticks gives 2,500. Without
    // a sound, setIn ignores it.
    setIn(static_cast<TickTime>(std::llround(cursor * static_cast<double>(soundLength()))));
}

void AudioEdit::setOutAtCursor(double cursor) {
    setOut(static_cast<TickTime>(std::llround(cursor * static_cast<double>(soundLength()))));
}

TickTime AudioEdit::projectFromTrim() const {
    // A trim of half a second still gives a one-second project.
    return std::clamp(trimmed(), kShortestProject, kLongestProject);
}

void AudioEdit::setProjectLength(TickTime length) {
    m_projectLength = std::clamp(length, kShortestProject, kLongestProject);
}

void AudioEdit::writeTo(ProjectSettings& record) const {
    record.projectLength = m_projectLength;
    // A sound that did not load goes back exactly as it was read, while the project's length is
    // written either way.
    if (m_unread) {
        record.soundFile = m_unread->soundFile;
        record.soundIn = m_unread->soundIn;
        record.soundOut = m_unread->soundOut;
        record.soundFadeIn = m_unread->soundFadeIn;
        record.soundFadeOut = m_unread->soundFadeOut;
        return;
    }
    record.soundFile = m_file;
    record.soundIn = m_in;
    record.soundOut = m_out;
    record.soundFadeIn = m_fadeIn;
    record.soundFadeOut = m_fadeOut;
}

}  // namespace pm
