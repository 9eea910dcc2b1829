#include "render/PictureInsertion.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <thread>

#include "core/ErrorInfo.h"
#include "core/ProgressReporter.h"
#include "core/ProjectContext.h"
#include "core/ScenePicture.h"
#include "render/SceneImage.h"

namespace pm {

namespace {

// One decode on its own thread: a picture and what went wrong with it.
struct Decoded {
    std::unique_ptr<ScenePicture> picture;
    std::string problem;
    std::string reason;
};

// Pictures decoded ahead of the one being added: two keep both processors busy, and more would
// only hold more full pictures outside the cache's count.
constexpr std::size_t kAhead = 2;
// How long the user-interface thread waits for a decode before it answers events again.
constexpr std::chrono::milliseconds kWaitSlice{10};

Decoded decode(const ProjectContext& context, const std::string& path) {
    Decoded d;
    d.picture = context.makePicture();
    ErrorInfo errors;  // the project's record belongs to the user-interface thread
    auto* image = dynamic_cast<SceneImage*>(d.picture.get());
    if (image != nullptr) {
        // Only the proxy and the size are needed now: a JPEG is decoded reduced, and the full
        // picture is read when a frame first needs it, under the picture cache.
        image->setDetailNeeded({SceneImage::kProxySide, SceneImage::kProxySide});
    }
    if (!d.picture || !d.picture->load(path, nullptr, errors)) {
        d.problem = errors.text();
        d.reason = errors.detail();
        d.picture.reset();
        return d;
    }
    if (image != nullptr) {
        image->unload();
        image->setDetailNeeded({});
    }
    return d;
}

}  // namespace

int appendPictures(ProjectContext& context, const std::vector<std::string>& paths, TickTime length,
                   ProgressReporter* progress,
                   const std::function<void(const InsertedPicture&)>& each) {
    return insertPictures(context, paths, context.project().sceneCount() - 1, length, progress,
                          [&each](const InsertedPicture& inserted) {
                              if (each) {
                                  each(inserted);
                              }
                              return true;
                          });
}

int insertPictures(ProjectContext& context, const std::vector<std::string>& paths, int after,
                   TickTime length, ProgressReporter* progress,
                   const std::function<bool(const InsertedPicture&)>& each) {
    Project& project = context.project();
    ChangeBatch batch(context);
    std::deque<std::future<Decoded>> ahead;
    std::size_t next = 0;
    const auto startMore = [&] {
        while (ahead.size() < kAhead && next < paths.size()) {
            const std::string path = paths[next++];
            ahead.push_back(
                std::async(std::launch::async, [&context, path] { return decode(context, path); }));
        }
    };
    int added = 0;
    // Each picture goes right after the one before it.
    int anchor = after >= 0 && after < project.sceneCount() ? project.idAt(after) : -1;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        startMore();
        // While the picture is still decoding, the progress keeps the interface answering (and
        // Cancel pressed then stops before it goes in).
        if (progress != nullptr) {
            while (ahead.front().wait_for(kWaitSlice) != std::future_status::ready) {
                progress->refresh();
            }
            if (progress->cancelled()) {
                break;  // the pictures still decoding are dropped when their futures go
            }
        }
        Decoded d = ahead.front().get();
        ahead.pop_front();
        // The next decode starts before this picture is added, so the two overlap.
        startMore();
        InsertedPicture result{paths[i], -1, std::move(d.problem), std::move(d.reason)};
        if (d.picture) {
            context.errors().clear();
            const TickTime at = project.insertTimeAfter(anchor);
            result.sceneId = project.insertLoadedSceneAt(at, std::move(d.picture), length);
            if (result.sceneId >= 0) {
                anchor = result.sceneId;
            }
            if (result.sceneId < 0) {
                result.problem = context.errors().text();
                result.reason = context.errors().detail();
            }
        }
        added += result.sceneId >= 0 ? 1 : 0;
        if (each && !each(result)) {
            break;
        }
        if (progress != nullptr &&
            !progress->setFraction(100.0 * static_cast<double>(i + 1) / paths.size())) {
            break;  // the pictures still decoding are dropped when their futures go
        }
    }
    return added;
}

}  // namespace pm
