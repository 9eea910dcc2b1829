/*
 * Carries out the storyboard's edits of the scene table on the document's project. Each edit runs
 * its model calls inside editStep under one message id and returns the ids it made or whether
 * anything changed. lengthChoice and overlapChoice read the project to fill a dialog's range
 * before setLengths or setOverlaps runs with the answer. Scenes come in by id and are turned into
 * places with indexOf, so ids no longer in the project drop out. Edits that shift later scenes
 * walk the places from the last back.
 */
#include "app/SceneEdits.h"

#include <algorithm>

#include "core/ChangeHub.h"
#include "core/KeyframeDesc.h"
#include "core/MessageIds.h"
#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/EditStep.h"
#include "document/ProjectDocument.h"
#include "document/TemplateFile.h"
#include "document/UndoHistory.h"
#include "render/PictureInsertion.h"
#include "render/SceneImage.h"

namespace pm::SceneEdits {

namespace {

using msg::kBitmapChanged;
using msg::kSceneAdded;
using msg::kSceneDeleted;
using msg::kSceneLengthChanged;
using msg::kSceneMoved;
using msg::kTransitionLengthChanged;

// The scenes' places, first to last, of those in the project.
std::vector<int> placesOf(const Project& project, const std::vector<int>& ids) {
    // Ids not in the project are dropped, and the sort gives places in ascending order whatever
    // the order of ids: ids at places 4, 1 and 7 give {1, 4, 7}.
    std::vector<int> places;
    for (const int id : ids) {
        if (const int index = project.indexOf(id); index >= 0) {
            places.push_back(index);
        }
    }
    std::sort(places.begin(), places.end());
    return places;
}

}  // namespace

std::vector<int> sceneIds(const Project& project) {
    std::vector<int> ids;
    for (int i = 0; i < project.sceneCount(); ++i) {
        ids.push_back(project.idAt(i));
    }
    return ids;
}

bool roomFor(const Project& project, int count, TickTime length) {
    // Adding no scenes always fits; returning here also keeps the division below from a zero or
    // negative count.
    if (count <= 0) {
        return true;
    }
    // A scene put in at a cut adds its whole length: no overlap is counted on.
    const TickTime room = kMaxProjectLength - project.projectLength();
    // Dividing the room by the count, rather than multiplying the length by it, keeps the product
    // from overflowing: with room for 10 s and a count of 4, each scene may be up to 2.5 s.
    return room / count >= length;
}

std::vector<int> insertFiles(ProjectDocument& document, int after,
                             const std::vector<std::string>& files, TickTime length, int keyMode,
                             ProgressReporter* progress,
                             const std::function<bool(const InsertedPicture&)>& goOn) {
    ProjectContext& context = document.context();
    Project& project = context.project();
    // A mode outside 0..2 is clamped to the nearest one (5 gives 2, -1 gives 0), and the number is
    // then cast straight to DefaultKeys.
    const auto keys = static_cast<SceneMotion::DefaultKeys>(std::clamp(keyMode, 0, 2));
    return editStep(document, kSceneAdded, [&] {
        std::vector<int> ids;
        // A stale place is clamped into -1..sceneCount-1: with 3 scenes, after 9 becomes 2 and the
        // pictures go last. With no scenes both bounds are -1.
        insertPictures(context, files, std::clamp(after, -1, project.sceneCount() - 1), length,
                       progress, [&](const InsertedPicture& inserted) {
                           // A negative sceneId marks a file that did not become a scene: with no
                           // goOn the insertion goes on, otherwise goOn decides. Each made scene
                           // gets the default keys and its id is collected in insertion order.
                           if (inserted.sceneId < 0) {
                               return !goOn || goOn(inserted);
                           }
                           project.sceneById(inserted.sceneId)->applyDefaultKeyframes(keys);
                           ids.push_back(inserted.sceneId);
                           return true;
                       });
        return ids;
    });
}

std::vector<int> copyScenes(ProjectDocument& document, const std::vector<int>& ids, int after,
                            const std::function<bool(int id, const std::string& problem)>& goOn) {
    ProjectContext& context = document.context();
    Project& project = context.project();
    return editStep(document, kSceneAdded, [&] {
        std::vector<int> copies;
        // Each copy goes right after the one before it.
        int anchor = after >= 0 && after < project.sceneCount() ? project.idAt(after) : -1;
        for (const int id : ids) {
            if (project.indexOf(id) < 0) {
                continue;  // deleted since it was copied
            }
            // Cleared before each copy, so that a failure's text is this copy's reason alone.
            context.errors().clear();
            const int copy = project.copyScene(id, project.insertTimeAfter(anchor));
            if (copy < 0) {
                if (goOn && !goOn(id, context.errors().text())) {
                    break;
                }
                continue;
            }
            copies.push_back(copy);
            anchor = copy;
        }
        // Cleared again at the end, so that no failed copy's reason stays in the record after the
        // step.
        context.errors().clear();
        return copies;
    });
}

std::shared_ptr<const ItemList> copyList(const Project& project, const std::vector<int>& ids) {
    auto list = std::make_shared<ItemList>();
    list->kind = ItemList::Kind::Scenes;
    for (const int id : ids) {
        const Scene* scene = project.sceneById(id);
        if (scene == nullptr) {
            continue;
        }
        list->scenes.push_back(id);
        ItemList::SceneCopy copy{id, scene->picture().path(), scene->length(), {}};
        for (int p = 0; p < kParameterCount; ++p) {
            KeyframeDesc key;
            // getKey fills key while index i exists, so each parameter's keys are read in index
            // order until the first index it does not have.
            for (int i = 0; scene->getKey(p, i, key); ++i) {
                copy.keys.push_back({p, key});
            }
        }
        list->sceneCopies.push_back(std::move(copy));
    }
    return list;
}

std::vector<int> pasteList(ProjectDocument& document, const ItemList& list, int after,
                           const std::function<bool(int place, const std::string& problem)>& goOn) {
    ProjectContext& context = document.context();
    Project& project = context.project();
    // Only scene lists are pasted; any other kind gives no ids and makes no edit step.
    if (list.kind != ItemList::Kind::Scenes) {
        return {};
    }
    return editStep(document, kSceneAdded, [&] {
        std::vector<int> copies;
        int anchor = after >= 0 && after < project.sceneCount() ? project.idAt(after) : -1;
        for (std::size_t i = 0; i < list.sceneCopies.size(); ++i) {
            const ItemList::SceneCopy& copied = list.sceneCopies[i];
            context.errors().clear();
            // The scene itself while it is still here as it was copied; else one made anew.
            const Scene* same = project.sceneById(copied.id);
            // A scene with the copied id but another picture path counts as gone, and it is
            // rebuilt from the copy.
            const bool here = same != nullptr && same->picture().path() == copied.picture;
            int copy = -1;
            std::string problem;
            if (here) {
                copy = project.copyScene(copied.id, project.insertTimeAfter(anchor));
            } else if (!copied.picture.empty()) {
                copy = project.insertSceneAt(project.insertTimeAfter(anchor), copied.picture,
                                             copied.length);
                if (Scene* made = project.sceneById(copy)) {
                    // The new scene's own keys are cleared so that only the copied ones remain.
                    // Each copied key is set at its recorded time with KF_ALL_FIELDS, so that all
                    // of its fields are applied.
                    made->deleteAllKeys();
                    for (const ItemList::Key& key : copied.keys) {
                        KeyframeDesc desc = key.key;
                        desc.mask = KF_ALL_FIELDS;
                        made->setKeyAtTime(key.parameter, desc.time, desc);
                    }
                }
            } else {
                problem = "The picture is kept only in the project the scene was copied from.";
            }
            if (copy < 0) {
                // A reason set above wins; otherwise the model's error text is passed. goOn gets
                // i, the place in the list, not an id.
                if (problem.empty()) {
                    problem = context.errors().text();
                }
                if (goOn && !goOn(static_cast<int>(i), problem)) {
                    break;
                }
                continue;
            }
            copies.push_back(copy);
            anchor = copy;
        }
        context.errors().clear();
        return copies;
    });
}

bool applyTemplate(ProjectDocument& document, int sceneId, const std::string& path) {
    return editStep(document, msg::kTemplateApplied, [&] {
        return templates::applyMotionTemplate(document.context(), sceneId, path);
    });
}

bool moveScenes(ProjectDocument& document, const std::vector<int>& ids, int target) {
    ProjectContext& context = document.context();
    Project& project = context.project();
    // A target outside -1..sceneCount-1 refuses the move without a step.
    if (target < -1 || target >= project.sceneCount()) {
        return false;
    }
    std::vector<int> moving;
    // The block follows project order, not the order of ids, and ids not in the project drop out:
    // ids {9, 3}, with 3 placed before 9, give {3, 9}.
    for (const int id : sceneIds(project)) {
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            moving.push_back(id);
        }
    }
    const auto isMoving = [&](int index) {
        return std::find(moving.begin(), moving.end(), project.idAt(index)) != moving.end();
    };
    // Dropped after one of the scenes that move: after the last one before it that stays.
    while (target >= 0 && isMoving(target)) {
        --target;
    }
    // Already a block right there: moving it would only redo its transitions.
    bool inPlace = !moving.empty();
    for (std::size_t k = 0; k < moving.size() && inPlace; ++k) {
        // Block member k must sit at target + 1 + k: with target 2, a block of two already at
        // places 3 and 4 is in place.
        inPlace = project.indexOf(moving[k]) == target + 1 + static_cast<int>(k);
    }
    if (moving.empty() || inPlace) {
        return false;
    }
    // The target is held by id, because each move below shifts places; -1 still means the start.
    const int targetId = target >= 0 ? project.idAt(target) : -1;
    return editStep(document, kSceneMoved, [&] {
        // The last first, each straight after the target: the block keeps its order.
        for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
            project.moveSceneAfter(project.indexOf(*it),
                                   targetId >= 0 ? project.indexOf(targetId) : -1);
        }
        return true;
    });
}

TimeChoice lengthChoice(const Project& project, const std::vector<int>& ids) {
    const std::vector<int> places = placesOf(project, ids);
    TimeChoice c;
    // With none of the ids in the project, the choice stays all zero.
    if (places.empty()) {
        return c;
    }
    c.minimum = kMinSceneLength;
    TickTime lengths = 0;
    TickTime alone = 0;  // what of the selected scenes no transition shares
    for (const int i : places) {
        // overlapAfter(i - 1) is the transition into scene i and overlapAfter(i) the one out of
        // it. The minimum is at least twice each of them: overlaps of 0.5 s and 0.8 s raise it to
        // 1.6 s.
        const TickTime before = project.overlapAfter(i - 1);
        const TickTime after = project.overlapAfter(i);
        c.minimum = std::max({c.minimum, 2 * before, 2 * after});
        const TickTime length = project.endAt(i) - project.startAt(i);
        lengths += length;
        // alone sums the part of each scene that no transition shares.
        alone += length - before - after;
    }
    const auto n = static_cast<TickTime>(places.size());
    // The free room plus the unshared parts is split evenly: 10 s free, 6 s alone and 2 scenes
    // give a maximum of 8 s each.
    c.maximum = (kMaxProjectLength - project.projectLength() + alone) / n;
    // The average length, raised to the minimum when it falls below it.
    c.initial = std::max(lengths / n, c.minimum);
    return c;
}

bool setLengths(ProjectDocument& document, const std::vector<int>& ids, TickTime length) {
    Project& project = document.context().project();
    const std::vector<int> places = placesOf(project, ids);
    return editStep(document, kSceneLengthChanged, [&] {
        bool changed = false;
        // The last place goes first, so that each change moves only the scenes after it and the
        // places still to go keep their positions.
        for (auto it = places.rbegin(); it != places.rend(); ++it) {
            const TickTime old = project.endAt(*it) - project.startAt(*it);
            // A length that is too short, unchanged or over the longest project skips that scene
            // alone. The test uses the project length after the changes already made, so scenes
            // placed earlier may be skipped once the room runs out.
            if (length < kMinSceneLength || length == old ||
                project.projectLength() + length - old > kMaxProjectLength) {
                continue;
            }
            // The call comes before `|| changed`, so it still runs for every scene once changed is
            // true.
            changed = project.setSceneLength(*it, length, true) || changed;
        }
        return changed;
    });
}

std::optional<TimeChoice> overlapChoice(const Project& project, const std::vector<int>& ids) {
    TickTime sum = 0;
    TickTime smallestMaximum = kMaxSceneLength;
    int count = 0;
    for (const int i : placesOf(project, ids)) {
        // The last scene has no transition after it and is not counted.
        if (i + 1 >= project.sceneCount()) {
            continue;
        }
        sum += project.overlapAfter(i);
        // Half the shorter neighbour caps each transition. The smallest cap becomes the top of the
        // range, and the average is cut to it: overlaps of 1 s and 3 s with caps of 2 s and 4 s
        // give an initial 2 s and a maximum 2 s.
        smallestMaximum = std::min({smallestMaximum, project.lengthOf(project.idAt(i)) / 2,
                                    project.lengthOf(project.idAt(i + 1)) / 2});
        ++count;
    }
    if (count == 0) {
        return std::nullopt;
    }
    return TimeChoice{std::min(sum / count, smallestMaximum), 0, smallestMaximum};
}

bool setOverlaps(ProjectDocument& document, const std::vector<int>& ids, TickTime overlap) {
    Project& project = document.context().project();
    return editStep(document, kTransitionLengthChanged, [&] {
        bool changed = false;
        // From the last, so that moving a transition's followers leaves those before it alone.
        const std::vector<int> places = placesOf(project, ids);
        for (auto it = places.rbegin(); it != places.rend(); ++it) {
            const int k = *it;
            if (k + 1 >= project.sceneCount()) {
                continue;
            }
            // The overlap is clamped to 0..half the shorter of the two scenes: scenes of 4 s and 6
            // s with an overlap of 3 s give 2 s.
            const TickTime v = std::clamp<TickTime>(
                overlap, 0,
                std::min(project.lengthOf(project.idAt(k)), project.lengthOf(project.idAt(k + 1))) /
                    2);
            const TickTime start = project.endAt(k) - v;  // a gap closes too
            // growth is how far the next scene's start moves: the old overlap minus the new one.
            // It is positive when the transition shortens, and the project grows by the same
            // amount.
            const TickTime growth = start - project.startAt(k + 1);
            if (project.projectLength() + growth > kMaxProjectLength) {
                continue;  // a shorter transition would pass the longest project
            }
            // Only a transition whose start moves is set, so an unchanged overlap adds nothing to
            // the step.
            if (growth != 0 && project.setSceneStart(k + 1, start, true)) {
                changed = true;
            }
        }
        return changed;
    });
}

bool replacePicture(ProjectDocument& document, int id, const std::string& path) {
    Project& project = document.context().project();
    Scene* scene = project.sceneById(id);
    // For a picture that is not a SceneImage, dynamic_cast leaves image null, and the detail and
    // unload steps are skipped.
    auto* image = scene != nullptr ? dynamic_cast<SceneImage*>(&scene->picture()) : nullptr;
    // Only the proxy and the size now, as for a picture inserted: the step is there at once, and
    // the full picture is read when a frame first needs it, under the picture cache.
    if (image != nullptr) {
        image->setDetailNeeded({SceneImage::kProxySide, SceneImage::kProxySide});
    }
    const bool replaced =
        editStep(document, kBitmapChanged, [&] { return project.replacePicture(id, path); });
    if (image != nullptr) {
        if (replaced) {
            // The image is unloaded only after a replacement, but the needed detail is cleared
            // either way, undoing the proxy-only request made above.
            image->unload();
        }
        image->setDetailNeeded({});
    }
    return replaced;
}

bool deleteScenes(ProjectDocument& document, const std::vector<int>& ids) {
    ProjectContext& context = document.context();
    Project& project = context.project();
    std::vector<int> indexes;
    for (const int id : ids) {
        // Ids not in the project are dropped; with none left there is no step and the result is
        // false.
        if (const int index = project.indexOf(id); index >= 0) {
            indexes.push_back(index);
        }
    }
    if (indexes.empty()) {
        return false;
    }
    // From the last to the first, so that the indexes still to go stay where they are.
    std::sort(indexes.rbegin(), indexes.rend());
    return editStep(document, kSceneDeleted, [&] {
        for (const int index : indexes) {
            project.deleteScene(index, true);
        }
        return true;
    });
}

}  // namespace pm::SceneEdits
