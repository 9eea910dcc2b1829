#include "app/SceneEdits.h"

#include <algorithm>

#include "core/ChangeHub.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "render/PictureInsertion.h"

namespace pm::SceneEdits {

namespace {

constexpr int kSceneDeleted = 4023;
constexpr int kSceneAdded = 4024;
constexpr int kSceneMoved = 4026;

std::vector<int> order(const Project& project) {
    std::vector<int> ids;
    for (int i = 0; i < project.sceneCount(); ++i) {
        ids.push_back(project.idAt(i));
    }
    return ids;
}

}  // namespace

bool roomFor(const Project& project, int count, TickTime length) {
    if (count <= 0) {
        return true;
    }
    const TickTime room = kMaxProjectLength - project.projectLength();
    return room / count >= length - project.defaultOverlap();
}

std::vector<int> insertFiles(ProjectDocument& document, int after,
                             const std::vector<std::string>& files, TickTime length, int keyMode,
                             ProgressReporter* progress,
                             const std::function<bool(const InsertedPicture&)>& goOn) {
    ProjectContext& context = document.context();
    Project& project = context.project();
    const auto keys = static_cast<SceneMotion::DefaultKeys>(std::clamp(keyMode, 0, 2));
    std::vector<int> ids;
    {
        ChangeBatch batch(context);
        insertPictures(context, files, std::clamp(after, -1, project.sceneCount() - 1), length,
                       progress, [&](const InsertedPicture& inserted) {
                           if (inserted.sceneId < 0) {
                               return !goOn || goOn(inserted);
                           }
                           project.sceneById(inserted.sceneId)->applyDefaultKeyframes(keys);
                           ids.push_back(inserted.sceneId);
                           return true;
                       });
    }
    if (!ids.empty()) {
        document.history().record(kSceneAdded);
    }
    return ids;
}

bool moveScenes(ProjectDocument& document, const std::vector<int>& ids, int target) {
    ProjectContext& context = document.context();
    Project& project = context.project();
    if (target < -1 || target >= project.sceneCount()) {
        return false;
    }
    std::vector<int> moving;
    for (const int id : order(project)) {
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) {
            moving.push_back(id);
        }
    }
    const std::vector<int> before = order(project);
    const int targetId = target >= 0 ? project.idAt(target) : -1;
    {
        ChangeBatch batch(context);
        // The last first, each straight after the target: the block keeps its order.
        for (auto it = moving.rbegin(); it != moving.rend(); ++it) {
            project.moveSceneAfter(project.indexOf(*it),
                                   targetId >= 0 ? project.indexOf(targetId) : -1);
        }
    }
    if (order(project) == before) {
        return false;
    }
    document.history().record(kSceneMoved);
    return true;
}

bool deleteScenes(ProjectDocument& document, const std::vector<int>& ids) {
    ProjectContext& context = document.context();
    Project& project = context.project();
    std::vector<int> indexes;
    for (const int id : ids) {
        if (const int index = project.indexOf(id); index >= 0) {
            indexes.push_back(index);
        }
    }
    if (indexes.empty()) {
        return false;
    }
    // From the last to the first, so that the indexes still to go stay where they are.
    std::sort(indexes.rbegin(), indexes.rend());
    {
        ChangeBatch batch(context);
        for (const int index : indexes) {
            project.deleteScene(index, true);
        }
    }
    document.history().record(kSceneDeleted);
    return true;
}

}  // namespace pm::SceneEdits
