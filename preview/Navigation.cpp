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
    double best = forward ? 1.0 : 0.0;
    for (const double s : starts) {
        if (forward && s > cursor + kSame) {
            best = std::min(best, s);
        } else if (!forward && s < cursor - kSame) {
            best = std::max(best, s);
        }
    }
    return best;
}

}  // namespace pm::preview
