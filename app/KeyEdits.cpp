/*
 * Key edits over a scene's tracks. Each change is wrapped in editStep, so one call gives at most
 * one undo step, named either by a fixed message id or by a NamedStep that the callback picks from
 * what it counted. The edits that the group locks reach first widen their parameters with
 * lockedWith; keysAt, keyBeside and addAtCursor take the parameters as given. Keys are found by
 * walking getKey from index 0 until it returns false, and they match a time only by exact float
 * equality. Copy turns the selected keys into times relative to their own span, and paste maps
 * them back onto the cursor and the scene length.
 */
#include "app/KeyEdits.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/KeyframeDesc.h"
#include "core/MessageIds.h"
#include "core/MotionContext.h"
#include "core/MotionParameter.h"
#include "core/MotionTables.h"
#include "core/Scene.h"
#include "document/EditStep.h"

namespace pm::KeyEdits {

namespace {

// The index of the key exactly at `time`, or -1.
int keyIndexAt(const Scene& scene, int parameter, float time) {
    KeyframeDesc key;
    // getKey fills key and returns false past the last index, which ends the walk. The match is
    // exact, so a key at 0.3000001 is not at 0.3.
    for (int i = 0; scene.getKey(parameter, i, key); ++i) {
        if (key.time == time) {
            return i;
        }
    }
    return -1;
}

}  // namespace

std::vector<int> lockedWith(const Scene& scene, const std::vector<int>& parameters) {
    const MotionTables& tables = scene.context().motionTables();
    // There is one flag per parameter, so a parameter reached from several ranges comes out once.
    // The output is in parameter order, whatever order the input had.
    std::vector<bool> reached(kParameterCount, false);
    for (const int p : parameters) {
        // Invalid ids are skipped rather than looked up in the tables.
        if (!isValidParameter(p)) {
            continue;
        }
        const MotionTables::Range range = tables.lockedRange(p);
        // The locked range is contiguous: first and count cover the indexes first to
        // first+count-1.
        for (int q = range.first; q < range.first + range.count; ++q) {
            reached[q] = true;
        }
    }
    std::vector<int> all;
    for (int p = 0; p < kParameterCount; ++p) {
        if (reached[p]) {
            all.push_back(p);
        }
    }
    return all;
}

KeysAt keysAt(const Scene& scene, const std::vector<int>& parameters, float time) {
    // Counts the parameters with a key exactly at time, using the parameters as given, not widened
    // by the locks.
    const auto on = std::count_if(parameters.begin(), parameters.end(),
                                  [&](int p) { return keyIndexAt(scene, p, time) >= 0; });
    // None is tested first, so an empty parameter list gives None rather than All.
    return on == 0                                      ? KeysAt::None
           : on == static_cast<long>(parameters.size()) ? KeysAt::All
                                                        : KeysAt::Some;
}

int deleteAtCursor(ProjectDocument& document, Scene& scene, const std::vector<int>& parameters) {
    int deleted = 0;
    editStep(document, msg::kKeyframeDeleted, [&] {
        // Each reached parameter loses at most the first key found exactly at the cursor.
        for (const int p : lockedWith(scene, parameters)) {
            const int index = keyIndexAt(scene, p, scene.cursor());
            if (index >= 0 && scene.deleteKey(p, index)) {
                ++deleted;
            }
        }
        // The step is recorded whatever went, as the menu item promised it.
        return true;
    });
    return deleted;
}

bool setModeAtCursor(ProjectDocument& document, Scene& scene, const std::vector<int>& parameters,
                     InterpolationMode mode) {
    return setModeAt(document, scene, parameters, scene.cursor(), mode);
}

bool setModeAt(ProjectDocument& document, Scene& scene, const std::vector<int>& parameters, float t,
               InterpolationMode mode) {
    return editStep(document, msg::kSegmentModeChanged, [&] {
        bool changed = false;
        for (const int p : lockedWith(scene, parameters)) {
            // A track with fewer than two keys has no segment to change.
            if (scene.keyCount(p) < 2) {
                continue;
            }
            KeyframeDesc key;
            KeyframeDesc before;
            bool found = false;
            // The walk stops at the first key later than t, so with keys stored in time order,
            // before ends as the last key at or before t. For keys at 0.2, 0.5 and 0.8 and t =
            // 0.6, it is the key at 0.5.
            for (int i = 0; scene.getKey(p, i, key) && key.time <= t; ++i) {
                before = key;
                found = true;
            }
            // The track is left alone when no key lies at or before t, when t lies exactly on that
            // key, or when the mode is already set. In the example above, t = 0.5 is skipped.
            if (!found || !(t > before.time) || before.mode == mode) {
                continue;
            }
            KeyframeDesc desc;
            desc.mode = mode;
            // The mask marks only the mode as set in desc.
            desc.mask = KF_MODE;
            // The call comes before || changed, so it runs for every track even after an earlier
            // one changed.
            changed = scene.setKeyAtTime(p, before.time, desc) != 0 || changed;
        }
        return changed;
    });
}

std::optional<float> keyBeside(const Scene& scene, const std::vector<int>& parameters, float time,
                               bool next) {
    std::optional<float> best;
    for (const int p : parameters) {
        KeyframeDesc key;
        for (int i = 0; scene.getKey(p, i, key); ++i) {
            // Only keys strictly beyond time count, so a key at time itself is never the answer.
            // With keys at 0.1 and 0.3, time 0.4 and next false, the result is 0.3.
            const bool beyond = next ? key.time > time : key.time < time;
            // best starts empty, so the first key beyond time is taken and then replaced by any
            // key closer to time.
            if (beyond && (!best || (next ? key.time < *best : key.time > *best))) {
                best = key.time;
            }
        }
    }
    return best;
}

int addAtCursor(ProjectDocument& document, Scene& scene, const std::vector<int>& parameters) {
    // Totals the keys of all parameters, so keys that setKeyAtTime adds to locked companions are
    // counted as well.
    const auto keys = [&scene] {
        int count = 0;
        for (int p = 0; p < kParameterCount; ++p) {
            count += scene.keyCount(p);
        }
        return count;
    };
    int added = 0;
    editStep(document, 0, [&] {
        const int before = keys();
        for (const int p : parameters) {
            KeyframeDesc desc;
            // The key takes the value the track already evaluates to at the cursor, so the curve
            // keeps its value there.
            desc.value = scene.evaluate(p, scene.cursor());
            desc.mask = KF_VALUE;
            scene.setKeyAtTime(p, scene.cursor(), desc);
        }
        // The locks' companions count as added too.
        added = keys() - before;
        // Zero added names no step; one picks the singular message, and more pick the plural.
        return NamedStep{added == 0 ? 0 : added == 1 ? msg::kKeyframeAdded : msg::kKeyframesAdded};
    });
    return added;
}

namespace {

// Removes every selected key, last to first in each track; the count.
int removeSelected(Scene& scene) {
    int deleted = 0;
    for (int p = 0; p < kParameterCount; ++p) {
        // Going from the last index down keeps the indexes still to visit valid after a deletion
        // shifts the later ones.
        for (int i = scene.keyCount(p) - 1; i >= 0; --i) {
            KeyframeDesc key;
            if (scene.getKey(p, i, key) && key.selected != 0 && scene.deleteKey(p, i)) {
                ++deleted;
            }
        }
    }
    return deleted;
}

}  // namespace

int deleteSelected(ProjectDocument& document, Scene& scene) {
    int deleted = 0;
    editStep(document, 0, [&] {
        deleted = removeSelected(scene);
        return NamedStep{deleted == 0   ? 0
                         : deleted == 1 ? msg::kKeyframeDeleted
                                        : msg::kKeyframesDeleted};
    });
    return deleted;
}

std::shared_ptr<const ItemList> copySelected(const Scene& scene) {
    auto list = std::make_shared<ItemList>();
    list->kind = ItemList::Kind::Keyframes;
    // first and last start at the opposite ends of the 0 to 1 range, so the first selected key
    // sets both: one key at 0.3 gives first = last = 0.3.
    float first = 1.0f;
    float last = 0.0f;
    for (int p = 0; p < kParameterCount; ++p) {
        KeyframeDesc key;
        for (int i = 0; scene.getKey(p, i, key); ++i) {
            if (key.selected != 0) {
                list->keys.push_back({p, key});
                first = std::min(first, key.time);
                last = std::max(last, key.time);
            }
        }
    }
    // Nothing selected gives no list at all.
    if (list->keys.empty()) {
        return nullptr;
    }
    const float span = last - first;
    for (ItemList::Key& k : list->keys) {
        // Times are rescaled into 0 to 1 across the span: keys at 0.25, 0.5 and 0.75 give 0, 0.5
        // and 1. A zero span puts every key at 0.
        k.key.time = span > 0.0f ? (k.key.time - first) / span : 0.0f;
        k.key.selected = 0;
    }
    // The span is kept in ticks, so paste can fit it into a scene of another length: 0.5 of a
    // 1000-tick scene is 500.
    list->span = static_cast<TickTime>(std::llround(span * static_cast<double>(scene.length())));
    return list;
}

std::shared_ptr<const ItemList> cutSelected(ProjectDocument& document, Scene& scene) {
    std::shared_ptr<const ItemList> copied = copySelected(scene);
    // The copy is taken before the removal, and only the removal forms the step. Without a
    // selection nothing is removed and no step is recorded.
    if (copied) {
        editStep(document, msg::kCutKeyframes, [&] { return removeSelected(scene) > 0; });
    }
    return copied;
}

bool paste(ProjectDocument& document, Scene& scene, const ItemList& list,
           const std::function<bool(int message)>& ask) {
    // A scene length of zero or less would break the division below.
    if (list.kind != ItemList::Kind::Keyframes || list.keys.empty() || scene.length() <= 0) {
        return false;
    }
    const double cursor = scene.cursor();
    // The span as a fraction of this scene: 500 ticks in a 2000-tick scene is 0.25.
    double fraction = static_cast<double>(list.span) / static_cast<double>(scene.length());
    // Keys already where the copies go.
    bool overlap = false;
    for (const ItemList::Key& k : list.keys) {
        KeyframeDesc key;
        // A key of a copied parameter anywhere from the cursor to the cursor plus that fraction,
        // ends included, is an overlap.
        for (int i = 0; scene.getKey(k.parameter, i, key); ++i) {
            overlap = overlap || (key.time >= cursor && key.time <= cursor + fraction);
        }
    }
    // Without ask, an overlap cancels the paste.
    if (overlap && !(ask && ask(msg::kPasteOverlapQuestion))) {
        return false;
    }
    bool lengthen = false;
    // The 1e-9 keeps rounding from asking when the span ends right at the scene's end. A refusal,
    // or no ask at all, leaves lengthen false, and the keys beyond the end are skipped later.
    if (cursor + fraction > 1.0 + 1e-9) {
        lengthen = ask && ask(msg::kPasteLengthenQuestion);
    }
    return editStep(document, msg::kPasteKeyframes, [&] {
        double at = cursor;
        if (lengthen) {
            // The missing time goes at the end; the cursor keeps its time in the longer scene.
            const TickTime before = scene.length();
            const double cursorTicks = cursor * static_cast<double>(before);
            // With length 1000, cursor 0.8 and span 500, cursorTicks is 800 and missing is 300.
            // The scene becomes 1300 ticks, at becomes 800/1300 ≈ 0.615 and fraction becomes
            // 500/1300 ≈ 0.385, so the span ends at 1.
            const auto missing = static_cast<TickTime>(std::ceil(
                cursorTicks + static_cast<double>(list.span) - static_cast<double>(before)));
            // The time goes at the scene's end. When insertTime fails, at and fraction stay as
            // they were and the overflowing keys are dropped below.
            if (scene.insertTime(missing, 1.0f)) {
                at = cursorTicks / static_cast<double>(scene.length());
                scene.setCursor(static_cast<float>(std::min(at, 1.0)));
                fraction = static_cast<double>(list.span) / static_cast<double>(scene.length());
            }
        }
        bool pasted = false;
        for (const ItemList::Key& k : list.keys) {
            const double time = at + k.key.time * fraction;
            // Keys past the end by more than rounding are left out.
            if (time > 1.0 + 1e-9) {
                continue;
            }
            KeyframeDesc desc = k.key;
            // A key over 1 by rounding only is pulled back to 1.
            desc.time = static_cast<float>(std::min(time, 1.0));
            const KeyframeTrack& track = scene.track(k.parameter);
            // Values are clamped into the target track's range.
            desc.value = std::clamp(desc.value, track.minimum(), track.maximum());
            // Every field of the copied key is applied, not only the value.
            desc.mask = KF_ALL_FIELDS;
            pasted = scene.setKeyAtTime(k.parameter, desc.time, desc) != 0 || pasted;
        }
        return pasted;
    });
}

}  // namespace pm::KeyEdits
