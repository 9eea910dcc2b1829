/*
 * Finds cursor targets by clamping a one-frame step to 0..1 and by scanning the unsorted scene
 * starts for the closest one strictly ahead of or behind the cursor.
 */
#include "preview/Navigation.h"

#include <algorithm>

namespace pm::preview {

namespace {
// Closer than this counts as standing on a scene's start.
constexpr double kSame = 1e-6;
}  // namespace

double Navigation::stepFrame(double cursor, double frame, bool forward) {
    return std::clamp(cursor + (forward ? frame : -frame), 0.0, 1.0);
}

double Navigation::sceneStart(const std::vector<double>& starts, double cursor, bool forward) {
    return nearestStart(starts, cursor, forward).value_or(forward ? 1.0 : 0.0);
}

std::optional<double> Navigation::nearestStart(const std::vector<double>& starts, double cursor,
                                               bool forward) {
    std::optional<double> best;
    for (const double s : starts) {
        // The kSame margin keeps a cursor standing on a start from finding that start again: going
        // forward from 0.3 with a start at 0.3 reaches the following one.
        if (forward && s > cursor + kSame) {
            best = std::min(best.value_or(s), s);
        } else if (!forward && s < cursor - kSame) {
            best = std::max(best.value_or(s), s);
        }
    }
    return best;
}

}  // namespace pm::preview
