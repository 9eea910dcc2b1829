#pragma once

#include <QImage>
#include <unordered_map>

namespace pm {
class Project;
}

namespace pm::ui {

struct StoryboardLayout;

// The storyboard's thumbnails, scaled from each scene's picture proxy to the size its cell gives
// it, kept by scene id. A refresh scales only what changed (a new picture, another size) and
// drops the scenes that are gone, so that painting never scales.
class ThumbnailCache {
public:
    struct Thumbnail {
        QImage image;  // null while the picture has no proxy to scale
        int width = 0;
        int height = 0;
    };

    void refresh(const Project& project, const StoryboardLayout& layout);
    // Null for a scene without one.
    const Thumbnail* find(int sceneId) const;
    std::size_t size() const { return m_thumbnails.size(); }

private:
    struct Entry {
        Thumbnail thumbnail;
        const void* source = nullptr;
    };
    std::unordered_map<int, Entry> m_thumbnails;
};

}  // namespace pm::ui
