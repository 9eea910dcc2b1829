#include <gtest/gtest.h>

#include <vector>

#include "core/Project.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "ui/views/OverlapDrag.h"
#include "ui/views/OverlapPair.h"

namespace pm::ui {
namespace {

constexpr TickTime s = kTicksPerSecond;

// Four 5 s scenes overlapping by 1 s: they start at 0, 4, 8 and 12.
struct Show {
    ProjectDocument document;
    Project& project = document.context().project();
    Show() {
        while (project.sceneCount() > 0) {
            project.deleteScene(0, true);
        }
        for (int i = 0; i < 4; ++i) {
            project.insertSceneAt(project.projectLength(), "", 5 * s);
        }
        document.history().clear();
        document.history().record(4006);
    }
    struct Times {
        TickTime start, end;
        bool operator==(const Times&) const = default;
    };
    std::vector<Times> times() const {
        std::vector<Times> all;
        for (int i = 0; i < project.sceneCount(); ++i) {
            all.push_back({project.startAt(i), project.endAt(i)});
        }
        return all;
    }
};

TEST(OverlapPair, LimitsKeepEveryOverlapWithinHalfOfEachSceneItTouches) {
    Show show;
    ASSERT_EQ(show.times()[3].start, 12 * s);
    EXPECT_FALSE(OverlapPair::of(show.project, 3).has_value());  // the last scene has none after
    EXPECT_FALSE(OverlapPair::of(show.project, -1).has_value());
    const OverlapPair first = *OverlapPair::of(show.project, 0);
    const OverlapPair middle = *OverlapPair::of(show.project, 1);
    EXPECT_EQ(first.overlap(), 1 * s);
    EXPECT_EQ(middle.before, 1 * s);
    EXPECT_EQ(middle.after, 1 * s);

    struct Case {
        OverlapPair pair;
        OverlapZone zone;
        TickTime lower, upper;
    };
    // A touching pair reckons with a 0.1 s overlap.
    OverlapPair touching = first;
    touching.lengthA = 4 * s;
    const Case cases[] = {
        // Move: after A's start by the overlap (or 2p - o), before B's end by twice the larger of
        // the overlap and the one at B's end.
        {first, OverlapZone::Move, 1 * s, 7 * s},
        {middle, OverlapZone::Move, 4 * s + 1 * s, 13 * s - 2 * s},
        // Start of B: not before A's middle nor 2 endA - endB; not after A's end nor within
        // twice the next overlap of B's end.
        {first, OverlapZone::StartB, 5 * s / 2, 5 * s},
        {middle, OverlapZone::StartB, 4 * s + 5 * s / 2, 9 * s},
        // End of A: not before B's start nor twice the overlap at A's start; not past B's middle
        // nor 2 startB - startA.
        {first, OverlapZone::EndA, 4 * s, 4 * s + 5 * s / 2},
        {middle, OverlapZone::EndA, 8 * s, 8 * s + 5 * s / 2},
        {touching, OverlapZone::Move, s / 10, 7 * s},
        {touching, OverlapZone::EndA, 4 * s, 6 * s + s / 2},
    };
    for (const Case& c : cases) {
        const OverlapPair::Range range = c.pair.limits(c.zone);
        EXPECT_EQ(range.lower, c.lower) << static_cast<int>(c.zone) << " of " << c.pair.indexA;
        EXPECT_EQ(range.upper, c.upper) << static_cast<int>(c.zone) << " of " << c.pair.indexA;
    }
    // A pair already outside its limits may stay where it is.
    OverlapPair wide = first;
    wide.startB = 1 * s;
    wide.lengthB = 8 * s;
    EXPECT_EQ(wide.limits(OverlapZone::StartB).lower, 1 * s);
    EXPECT_EQ(wide.dragged(OverlapZone::StartB, 1 * s), wide);
}

TEST(OverlapPair, TheMouseFindsEdgesInTheirBandsAndANarrowTransitionWhole) {
    struct Case {
        int band;
        double x;
        double startB, endA;
        OverlapZone zone;
    };
    const Case cases[] = {
        {0, 203, 100, 200, OverlapZone::EndA},   // A's end in the top band
        {0, 100, 100, 200, OverlapZone::None},   // B's start is not in A's band
        {2, 97, 100, 200, OverlapZone::StartB},  // B's start in the bottom band
        {2, 200, 100, 200, OverlapZone::None},
        {1, 102, 100, 200, OverlapZone::StartB},  // the middle band near either edge
        {1, 198, 100, 200, OverlapZone::EndA},
        {1, 150, 100, 200, OverlapZone::Move},  // and between them
        {1, 204, 100, 200, OverlapZone::None},
        {1, 98, 100, 104, OverlapZone::Move},  // narrower than 7 pixels: moved whole
        {1, 106, 100, 104, OverlapZone::Move},
        {0, 104, 100, 104, OverlapZone::EndA},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlapZoneAt(c.band, c.x, c.startB, c.endA, std::nullopt), c.zone)
            << "band " << c.band << " at " << c.x;
    }
    EXPECT_EQ(overlapZoneAt(1, 302, 100, 200, 300.0), OverlapZone::Cursor);
    EXPECT_EQ(overlapZoneAt(1, 150, 100, 200, 150.0), OverlapZone::Move);  // edges come first
}

TEST(OverlapDrag, EachZoneMovesItsEdgesWithinTheLimitsAsOneStep) {
    struct Case {
        OverlapZone zone;
        TickTime to;
        Show::Times a, b;
    };
    const Case cases[] = {
        // The transition moves later (A grows, B shrinks) or earlier; B's end stays.
        {OverlapZone::Move, 9 * s, {4 * s, 10 * s}, {9 * s, 13 * s}},
        {OverlapZone::Move, 6 * s, {4 * s, 7 * s}, {6 * s, 13 * s}},
        // Past its limit it stops there: before B's end by twice the next overlap.
        {OverlapZone::Move, 20 * s, {4 * s, 12 * s}, {11 * s, 13 * s}},
        // B's start earlier: a longer transition, B's end stays.
        {OverlapZone::StartB, 7 * s, {4 * s, 9 * s}, {7 * s, 13 * s}},
        {OverlapZone::StartB, 0, {4 * s, 9 * s}, {6 * s + s / 2, 13 * s}},
        // A's end later, A's start stays.
        {OverlapZone::EndA, 10 * s, {4 * s, 10 * s}, {8 * s, 13 * s}},
        {OverlapZone::EndA, 2 * s, {4 * s, 8 * s}, {8 * s, 13 * s}},
    };
    for (const Case& c : cases) {
        Show show;
        const auto before = show.times();
        OverlapDrag drag(show.document, *OverlapPair::of(show.project, 1), c.zone);
        drag.moveTo(drag.pressed().valueOf(c.zone) + s / 3);  // on the way
        drag.moveTo(c.to);
        drag.finish();
        drag.finish();
        const auto after = show.times();
        EXPECT_EQ(after[1], c.a) << static_cast<int>(c.zone) << " to " << c.to;
        EXPECT_EQ(after[2], c.b) << static_cast<int>(c.zone) << " to " << c.to;
        EXPECT_EQ(after[0], before[0]);
        EXPECT_EQ(after[3], before[3]);
        EXPECT_EQ(show.document.history().undoCount(), 1);
        EXPECT_EQ(show.document.history().undoName(), "Overlap Moved");
        ASSERT_TRUE(show.document.history().undo());
        EXPECT_EQ(show.times(), before);
    }
    // A drag that ends where it began records nothing.
    Show show;
    OverlapDrag drag(show.document, *OverlapPair::of(show.project, 1), OverlapZone::Move);
    drag.moveTo(9 * s);
    drag.moveTo(8 * s);
    drag.finish();
    EXPECT_EQ(show.document.history().undoCount(), 0);
}

}  // namespace
}  // namespace pm::ui
