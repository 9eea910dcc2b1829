#include "render/MipSchedule.h"

#include <algorithm>
#include <cmath>

namespace pm {

namespace {

// The part of a level's range (in the logarithm of the scale, from its upper threshold) over
// which the finer level fades out. Mixing costs a second level's samples: over half the range a
// slow zoom-out still changed no frame's error by more than 1.15 times its neighbour's, and
// drew the other half from one level.
constexpr double kFinerReach = 0.5;

}  // namespace

MipSchedule::MipSchedule(int index) : m_index(index >= 0 && index <= 3 ? index : 1) {
    fill(0);
}

int MipSchedule::valueCount() const {
    switch (m_index) {
        case 1:
        case 3:
            return 11;
        case 2:
            return 8;
        default:
            return 0;
    }
}

void MipSchedule::fill(std::uint32_t width) {
    m_scale.fill(0.0);
    m_threshold.fill(0.0);
    m_scale[0] = 1.0;
    m_threshold[0] = 1.0;
    switch (m_index) {
        case 1:
        case 3:
            m_levelCount = 12;
            break;
        case 2:
            m_levelCount = 9;
            break;
        default:
            m_levelCount = 0;
            return;
    }
    const int n = valueCount();
    for (int level = 1; level <= n; ++level) {
        const auto i = static_cast<std::size_t>(level);
        switch (m_index) {
            case 1:
                m_scale[i] = std::pow(0.7, level);
                m_threshold[i] = m_scale[i];
                break;
            case 2:
                m_scale[i] = 0.65 * std::pow(0.72, level - 1);
                m_threshold[i] = level == 1 ? 0.85 : 0.85 * m_scale[i - 1];
                break;
            default:
                m_scale[i] = 0.76 * std::pow(0.75, level - 1);
                m_threshold[i] = level == 1 ? 1.0 : m_scale[i];
                break;
        }
        if (width > 0 && m_scale[i] * width < kMinLevelWidth) {
            m_levelCount = level;
        }
    }
}

double MipSchedule::scale(int level) const {
    return level >= 0 && level <= kMaxLevels ? m_scale[static_cast<std::size_t>(level)] : 0.0;
}

double MipSchedule::threshold(int level) const {
    return level >= 0 && level <= kMaxLevels ? m_threshold[static_cast<std::size_t>(level)] : 0.0;
}

double MipSchedule::finerShare(int level, double neededScale) const {
    if (level < 1 || level > kMaxLevels || !(neededScale > 0.0)) {
        return 0.0;
    }
    const double upper = threshold(level);
    double lower = threshold(level + 1);
    // Past the values the schedule defines, the next step is taken as large as the last one.
    if (!(lower > 0.0 && lower < upper)) {
        lower = upper * upper / threshold(level - 1);
    }
    if (!(upper > 0.0 && lower > 0.0 && lower < upper)) {
        return 0.0;
    }
    // The finer level is mixed in over the upper part of the range only: the frames below it
    // sample one level and cost no more than before.
    lower = upper * std::pow(lower / upper, kFinerReach);
    return std::clamp(std::log(neededScale / lower) / std::log(upper / lower), 0.0, 1.0);
}

}  // namespace pm
