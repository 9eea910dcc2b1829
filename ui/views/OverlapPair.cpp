/*
 * Works out, in ticks, where a dragged edge of two neighbouring scenes may go and what the drag
 * does to them. It also maps a mouse x in a drawing band to the zone it grabs. of() reads the pair
 * from the project, limits() gives a zone's range, and dragged() clamps a value into that range
 * before moving starts and lengths.
 */
#include "ui/views/OverlapPair.h"

#include <algorithm>
#include <cmath>

#include "core/Project.h"

namespace pm::ui {

namespace {

constexpr double kGrab = 3.0;
constexpr double kNarrow = 7.0;

}  // namespace

std::optional<OverlapPair> OverlapPair::of(const Project& project, int indexA) {
    if (indexA < 0 || indexA + 1 >= project.sceneCount()) {
        return std::nullopt;
    }
    OverlapPair pair;
    pair.indexA = indexA;
    pair.startA = project.startAt(indexA);
    pair.lengthA = project.endAt(indexA) - pair.startA;
    pair.startB = project.startAt(indexA + 1);
    pair.lengthB = project.endAt(indexA + 1) - pair.startB;
    // before is the overlap following the scene ahead of A, and after is the one following B; each
    // is 0 where that neighbour does not exist.
    pair.before = indexA > 0 ? project.overlapAfter(indexA - 1) : 0;
    pair.after = indexA + 2 < project.sceneCount() ? project.overlapAfter(indexA + 1) : 0;
    return pair;
}

TickTime OverlapPair::valueOf(OverlapZone zone) const {
    return zone == OverlapZone::EndA ? endA() : startB;
}

OverlapPair::Range OverlapPair::limits(OverlapZone zone) const {
    const TickTime o = overlap() == 0 ? kLeast : overlap();
    const TickTime p = before;
    const TickTime n = after;
    Range range;
    switch (zone) {
        case OverlapZone::Move:
            // Move shifts the transition whole. With A at 0–100, B at 80–180 and no neighbours,
            // the range is 20 to 140; at either end the kept overlap of 20 is exactly half of A or
            // half of B.
            range = {startA + std::max(o, 2 * p - o), endB() - 2 * std::max(o, n)};
            break;
        case OverlapZone::StartB:
            // B's start stays at or before A's end and keeps the overlap at most half of A and at
            // most half of B (the 2·endA − endB term). It also keeps B at least twice its
            // following overlap, or kLeast.
            range = {std::max(startA + lengthA / 2, 2 * endA() - endB()),
                     std::min(endA(), endB() - std::max(2 * n, kLeast))};
            break;
        case OverlapZone::EndA:
            // A's end stays at or after B's start and keeps A at least twice its preceding
            // overlap, or kLeast. It also keeps the overlap at most half of B and at most half of
            // A (the 2·startB − startA term).
            range = {std::max(startB, startA + std::max(2 * p, kLeast)),
                     std::min(startB + lengthB / 2, 2 * startB - startA)};
            break;
        default:
            return {valueOf(zone), valueOf(zone)};
    }
    const TickTime now = valueOf(zone);
    // Widening also guarantees lower ≤ upper, which the std::clamp in dragged() needs.
    range.lower = std::min(range.lower, now);
    range.upper = std::max(range.upper, now);
    return range;
}

OverlapPair OverlapPair::dragged(OverlapZone zone, TickTime value) const {
    const Range range = limits(zone);
    value = std::clamp(value, range.lower, range.upper);
    OverlapPair moved = *this;
    switch (zone) {
        case OverlapZone::Move:
            moved.lengthA += value - startB;
            moved.startB = value;
            // Uses the unmoved endB(), so B's end stays put; lengthA grew by the same shift, so
            // the overlap is kept.
            moved.lengthB = endB() - value;
            break;
        case OverlapZone::StartB:
            moved.startB = value;
            moved.lengthB = endB() - value;
            break;
        case OverlapZone::EndA:
            moved.lengthA = value - startA;
            break;
        default:
            break;
    }
    return moved;
}

OverlapZone overlapZoneAt(int band, double x, double xStartB, double xEndA,
                          std::optional<double> xCursor) {
    const auto near = [x](double edge) { return std::abs(x - edge) <= kGrab; };
    switch (band) {
        case 0:
            if (near(xEndA)) {
                return OverlapZone::EndA;
            }
            break;
        case 2:
            if (near(xStartB)) {
                return OverlapZone::StartB;
            }
            break;
        case 1: {
            const double left = std::min(xStartB, xEndA);
            const double right = std::max(xStartB, xEndA);
            // For example, xStartB 100 and xEndA 104 are 4 apart, so any x from 97 to 107 moves
            // the whole transition.
            if (right - left < kNarrow) {
                if (x >= left - kGrab && x <= right + kGrab) {
                    return OverlapZone::Move;
                }
                break;
            }
            if (near(xEndA)) {
                return OverlapZone::EndA;
            }
            if (near(xStartB)) {
                return OverlapZone::StartB;
            }
            if (x > left && x < right) {
                return OverlapZone::Move;
            }
            break;
        }
        default:
            break;
    }
    // The cursor is tested last, so an edge or the transition wins where both are within reach.
    return xCursor && near(*xCursor) ? OverlapZone::Cursor : OverlapZone::None;
}

}  // namespace pm::ui
