/*
 * Keeps each scene's storyboard thumbnail, keyed by scene id, and rescales it only when needed.
 * Each refresh walks the project's scenes in order, asks the layout for the cell size of each
 * picture proxy, reuses an entry whose source pixels and size are unchanged, and rescales the
 * others. It then drops entries for ids it did not meet. find returns a pointer into this map, so
 * the pointer is good only until a later refresh drops that scene.
 */
#include "ui/views/ThumbnailCache.h"

#include <unordered_set>

#include "core/Project.h"
#include "core/Scene.h"
#include "render/SceneImage.h"
#include "ui/views/StoryboardLayout.h"

namespace pm::ui {

void ThumbnailCache::refresh(const Project& project, const StoryboardLayout& layout) {
    std::unordered_set<int> present;
    for (int i = 0; i < project.sceneCount(); ++i) {
        const Scene* scene = project.sceneAt(i);
        // Scenes whose picture is not a SceneImage are skipped and never reach `present`, so any
        // thumbnail they had is erased at the end.
        const auto* picture =
            scene != nullptr ? dynamic_cast<const SceneImage*>(&scene->picture()) : nullptr;
        if (picture == nullptr) {
            continue;
        }
        const int id = project.idAt(i);
        present.insert(id);
        const ImageBuffer proxy = picture->proxy();
        const StoryboardLayout::Rect r =
            layout.thumbnailRect(i, static_cast<int>(proxy.width), static_cast<int>(proxy.height));
        Entry& e = m_thumbnails[id];
        // The proxy's pixel pointer identifies the picture, so a new buffer or a different cell
        // size forces a rescale.
        if (e.source == proxy.pixels && e.thumbnail.width == r.width &&
            e.thumbnail.height == r.height) {
            continue;
        }
        // The entry is reset before the format check, so a proxy that cannot be scaled still
        // records its size, with a null image.
        e = Entry{{QImage(), r.width, r.height}, proxy.pixels};
        if (proxy.pixels == nullptr || proxy.format != PixelFormat::Bgra32 || proxy.pitch <= 0) {
            continue;
        }
        // The QImage wraps the proxy's rows without copying them, and Format_RGB32 ignores the
        // alpha byte; only the scaled result is kept.
        const QImage rows(proxy.pixels, static_cast<int>(proxy.width),
                          static_cast<int>(proxy.height), proxy.pitch, QImage::Format_RGB32);
        e.thumbnail.image =
            rows.scaled(r.width, r.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    std::erase_if(m_thumbnails, [&](const auto& entry) { return !present.count(entry.first); });
}

const ThumbnailCache::Thumbnail* ThumbnailCache::find(int sceneId) const {
    const auto it = m_thumbnails.find(sceneId);
    return it == m_thumbnails.end() ? nullptr : &it->second.thumbnail;
}

}  // namespace pm::ui
