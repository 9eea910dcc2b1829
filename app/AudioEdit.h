#pragma once

#include <optional>
#include <string>

#include "app/ProjectSettings.h"
#include "core/TickTime.h"

namespace pm {

// The Audio Properties dialog's working values, apart from any window: the sound file, its trim
// and fades, and the project's length. The dialog's buttons change them; they reach the caller's
// settings only on OK (writeTo), so that Cancel changes nothing.
class AudioEdit {
public:
    // The axis the trimmer shows without a sound.
    static constexpr TickTime kNoSoundLength = 60 * kTicksPerSecond;
    static constexpr TickTime kShortestProject = kTicksPerSecond;
    static constexpr TickTime kLongestProject = 7200 * kTicksPerSecond;

    // `soundLength`: the length of the record's sound as decoded, none when it has none or it
    // does not load. A sound that does not load (a file moved away, say) stays the project's,
    // with its times, unless the user removes it or chooses another. An out point of 0 means the
    // whole sound.
    AudioEdit(const ProjectSettings& record, std::optional<TickTime> soundLength);

    const std::string& file() const { return m_file; }
    bool hasSound() const { return m_soundLength.has_value(); }
    // The sound's length, or the 60 s axis without one.
    TickTime soundLength() const { return m_soundLength.value_or(kNoSoundLength); }
    TickTime in() const { return m_in; }
    TickTime out() const { return m_out; }
    TickTime fadeIn() const { return m_fadeIn; }
    TickTime fadeOut() const { return m_fadeOut; }
    TickTime trimmed() const { return m_out - m_in; }
    TickTime projectLength() const { return m_projectLength; }

    // Another sound, whole: in at its start, out at its end, the fades kept where they fit.
    void choose(const std::string& file, TickTime soundLength);
    // No sound: every time 0.
    void remove();
    // Each keeps 0 <= in < out <= the sound's length, and the fades within the trimmed part.
    void setIn(TickTime in);
    void setOut(TickTime out);
    void setTrimmed(TickTime length);
    void setFadeIn(TickTime fade);
    void setFadeOut(TickTime fade);
    // The cursor is a fraction of the sound's length.
    void setInAtCursor(double cursor);
    void setOutAtCursor(double cursor);
    // The project as long as the trimmed sound, kept between 1 s and 7200 s.
    TickTime projectFromTrim() const;
    void setProjectLength(TickTime length);

    // OK: the sound, its times and the project's length into `record`.
    void writeTo(ProjectSettings& record) const;

private:
    void keepFades();

    std::string m_file;
    std::optional<TickTime> m_soundLength;
    // The record's sound, kept as it was because it did not load.
    std::optional<ProjectSettings> m_unread;
    TickTime m_in = 0;
    TickTime m_out = 0;
    TickTime m_fadeIn = 0;
    TickTime m_fadeOut = 0;
    TickTime m_projectLength = 0;
};

}  // namespace pm
