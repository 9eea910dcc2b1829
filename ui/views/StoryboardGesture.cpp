/*
 * Follows one mouse press in the storyboard. The press calls record its kind, scene and start
 * point, move turns it into a drag or reports that the overlap editor should open, and release
 * ends it. While the press lasts, autoScrollStep gives the scroll for each tick.
 * DroppedFiles::sort files dropped paths by their lower-cased extension, opening folders into
 * their pictures.
 */
#include "ui/views/StoryboardGesture.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace pm::ui {

// Sum of the x and y distances: (0,0) to (12,9) is 21, which passes kDragDistance of 20.
int StoryboardGesture::distance(Point a, Point b) {
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

void StoryboardGesture::pressScene(int index, Point at) {
    m_press = Press::Scene;
    m_index = index;
    m_pressAt = at;
    m_mouse = at;
}

void StoryboardGesture::pressOverlap(int index, Point at) {
    m_press = Press::Overlap;
    m_index = index;
    m_pressAt = at;
    m_mouse = at;
}

void StoryboardGesture::pressEmpty(Point at, Point content) {
    m_press = Press::Band;
    // -1 because a band belongs to no scene; only this press stores the content point.
    m_index = -1;
    m_pressAt = at;
    m_pressContent = content;
    m_mouse = at;
}

StoryboardGesture::Step StoryboardGesture::move(Point at) {
    m_mouse = at;
    // Only a Scene press becomes Dragging, and only once; later moves see Dragging and return
    // Nothing. The tick count restarts so the drag's scrolling starts slowly.
    if (m_press == Press::Scene && distance(at, m_pressAt) >= kDragDistance) {
        m_press = Press::Dragging;
        m_autoStep = 0;
        return Step::StartDrag;
    }
    // The press stays Overlap, so each further move past 5 pixels returns OpenOverlapEditor again
    // until release ends it.
    if (m_press == Press::Overlap && distance(at, m_pressAt) >= kOverlapMove) {
        return Step::OpenOverlapEditor;
    }
    return Step::Nothing;
}

StoryboardGesture::Press StoryboardGesture::release() {
    const Press ended = m_press;
    m_press = Press::None;
    m_autoStep = 0;
    return ended;
}

bool StoryboardGesture::scrollsOnItsOwn(const Rect& view) const {
    return (m_press == Press::Band || m_press == Press::Dragging) && !view.contains(m_mouse);
}

// Each way gives the signed distance past the nearer edge plus the tick count, which grows by one
// per tick. Example: right 99, mouse x 104, third tick gives 5 + 3 = 8. A mouse back inside resets
// the count to 0.
StoryboardGesture::Point StoryboardGesture::autoScrollStep(const Rect& view) {
    if (!scrollsOnItsOwn(view)) {
        m_autoStep = 0;
        return {};
    }
    ++m_autoStep;
    const auto beyond = [this](int p, int low, int high) {
        const int d = p < low ? p - low : (p > high ? p - high : 0);
        return d == 0 ? 0 : d + (d < 0 ? -m_autoStep : m_autoStep);
    };
    return {beyond(m_mouse.x, view.left, view.right), beyond(m_mouse.y, view.top, view.bottom)};
}

namespace {

// What the picture reader and the sound reader take, by name.
constexpr std::string_view kPictureSuffixes[] = {
    ".jpg", ".jpeg", ".jpe", ".jfif", ".png", ".bmp", ".dib", ".tif", ".tiff", ".tga",
    ".gif", ".webp", ".psd", ".pcx",  ".ppm", ".pgm", ".pbm", ".pnm", ".ico",  ".jp2",
    ".j2k", ".exr",  ".hdr", ".xpm",  ".xbm", ".ras", ".sgi", ".iff", ".lbm",  ".wbmp"};
constexpr std::string_view kSoundSuffixes[] = {".wav", ".mp3",  ".ogg", ".oga", ".flac", ".m4a",
                                               ".aac", ".opus", ".wma", ".aif", ".aiff"};

template <std::size_t N>
bool among(const std::string& suffix, const std::string_view (&list)[N]) {
    return std::find(std::begin(list), std::end(list), suffix) != std::end(list);
}

std::string suffixOf(const std::filesystem::path& path) {
    // Keeps the dot and lower-cases the suffix, so ".JPG" becomes ".jpg"; a name with no extension
    // gives "", which is in no list.
    std::string suffix = path.extension().string();
    for (char& c : suffix) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return suffix;
}

// The pictures right inside a folder, by name; hidden files left out.
std::vector<std::string> picturesIn(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    std::error_code error;
    // The error_code forms make an unreadable folder give no pictures instead of throwing, and the
    // walk stops at the first error.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& path = it->path();
        std::error_code kind;
        // An entry whose type cannot be read counts as not a regular file and is skipped.
        if (path.filename().string().starts_with('.') || !it->is_regular_file(kind) ||
            !among(suffixOf(path), kPictureSuffixes)) {
            continue;
        }
        found.push_back(path.string());
    }
    // Sorted by the whole path string in byte order, so "B.png" comes before "a.png".
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// Each path keeps its drop order within its list, except that a folder's pictures come in sorted.
// A path is checked in this order: folder, then project file (dropped), then template, sound,
// picture, and anything else.
DroppedFiles DroppedFiles::sort(const std::vector<std::string>& paths) {
    DroppedFiles files;
    for (const std::string& path : paths) {
        std::error_code error;
        const std::string suffix = suffixOf(path);
        // If the path cannot be checked, the error_code form returns false, and the path is sorted
        // by its suffix like a file.
        if (std::filesystem::is_directory(path, error)) {
            const std::vector<std::string> pictures = picturesIn(path);
            files.pictures.insert(files.pictures.end(), pictures.begin(), pictures.end());
            continue;
        }
        // Project files go in no list, so they are neither inserted nor named among the others.
        if (suffix == ".mzp") {
            continue;
        }
        if (suffix == ".mzt") {
            files.templates.push_back(path);
        } else if (among(suffix, kSoundSuffixes)) {
            files.sounds.push_back(path);
        } else if (among(suffix, kPictureSuffixes)) {
            files.pictures.push_back(path);
        } else {
            files.others.push_back(path);
        }
    }
    return files;
}

}  // namespace pm::ui
