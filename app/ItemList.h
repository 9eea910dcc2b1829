#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/KeyframeDesc.h"
#include "core/TickTime.h"

namespace pm {

// What the program's clipboard and drag and drop carry: files, keyframes, scenes, templates or
// pictures, in order. Shared, never changed once made.
struct ItemList {
    enum class Kind { Files = 0, Keyframes = 1, Scenes = 2, Templates = 3, Pictures = 4 };

    // A copied keyframe: its value (parameter) index and its data, its time being its place in
    // the copied span (0 at the first key, 1 at the last).
    struct Key {
        int parameter = 0;
        KeyframeDesc key;
    };

    // A copied scene as it was when copied, for a paste where the scene itself is not (another
    // project of the run): its picture's file, its length and its keys.
    struct SceneCopy {
        int id = -1;
        std::string picture;
        TickTime length = 0;
        std::vector<Key> keys;
    };

    Kind kind = Kind::Files;
    std::vector<std::string> files;
    std::vector<int> scenes;
    std::vector<SceneCopy> sceneCopies;
    std::vector<Key> keys;
    // The time the copied keys spanned, from the first to the last.
    TickTime span = 0;
};

// What a list holds, as the Paste command names it: "Scenes", "Keyframes", ...
inline const char* itemKindName(ItemList::Kind kind) {
    switch (kind) {
        case ItemList::Kind::Keyframes:
            return "Keyframes";
        case ItemList::Kind::Scenes:
            return "Scenes";
        case ItemList::Kind::Templates:
            return "Templates";
        case ItemList::Kind::Pictures:
            return "Pictures";
        default:
            return "Files";
    }
}

// The program's clipboard: one list at a time, shared with whoever reads it.
class ProgramClipboard {
public:
    std::shared_ptr<const ItemList> content() const { return m_content; }
    void set(std::shared_ptr<const ItemList> content) { m_content = std::move(content); }
    bool holds(ItemList::Kind kind) const { return m_content && m_content->kind == kind; }

private:
    std::shared_ptr<const ItemList> m_content;
};

}  // namespace pm
