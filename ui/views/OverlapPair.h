#pragma once

#include <optional>

#include "core/TickTime.h"

namespace pm {
class Project;
}

namespace pm::ui {

// What the overlap pane's mouse grabs: the overlap as a whole, the start of the scene coming in,
// the end of the scene going out, or the cursor.
enum class OverlapZone { None = 0, Move = 1, StartB = 2, EndA = 3, Cursor = 4 };

// Two neighbouring scenes, A and B after it, and the transition between them, as the overlap pane
// shows and drags it: where each edge may go so that every overlap stays within half of each scene
// it touches, and where a drag puts the scenes.
struct OverlapPair {
    // The shortest overlap the limits reckon with: a pair that only touches still has room to
    // move as if it overlapped by this much.
    static constexpr TickTime kLeast = kTicksPerSecond / 10;

    int indexA = -1;
    TickTime startA = 0;
    TickTime lengthA = 0;
    TickTime startB = 0;
    TickTime lengthB = 0;
    // The overlaps at A's start and at B's end; 0 where there is none.
    TickTime before = 0;
    TickTime after = 0;

    // The pair of scene `indexA` and the scene after it; none at the last scene or past the table.
    static std::optional<OverlapPair> of(const Project& project, int indexA);

    TickTime endA() const { return startA + lengthA; }
    TickTime endB() const { return startB + lengthB; }
    TickTime overlap() const { return endA() - startB; }

    // The range of the value a zone drags: the start of B for Move and StartB, the end of A for
    // EndA. A range that the pair already lies outside of (a project made elsewhere) is widened
    // to hold the present value, so that a press never makes the edge jump.
    struct Range {
        TickTime lower = 0;
        TickTime upper = 0;
    };
    Range limits(OverlapZone zone) const;
    // The pair with the zone's value at `value`, kept within the zone's limits.
    OverlapPair dragged(OverlapZone zone, TickTime value) const;
    // The value a zone drags, as the pair stands.
    TickTime valueOf(OverlapZone zone) const;

    bool operator==(const OverlapPair&) const = default;
};

// The zone under the mouse. `band` is 0 for the top quarter of the drawing (scene A), 1 for the
// middle half (the transition) and 2 for the bottom quarter (scene B); the x values are pixels.
// Edges take 3 pixels either side; a transition narrower than 7 pixels is moved whole from
// anywhere in the middle band.
OverlapZone overlapZoneAt(int band, double x, double xStartB, double xEndA,
                          std::optional<double> xCursor);

}  // namespace pm::ui
