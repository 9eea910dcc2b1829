#pragma once

#include <string>
#include <vector>

namespace pm::ui {

// What a press in the storyboard's thumbnail area becomes, without a window: a click on a scene
// or a drag of the selected scenes once the mouse has gone 20 pixels, a rubber band from empty
// space, or, on a transition's box, its length editor once the press is held or moved 5 pixels.
// While a band or a drag is outside the area, the area scrolls towards the mouse by the distance
// outside, a pixel more at every tick, each way on its own. Points are in the area's viewport
// (`at`) or its content (`content`), in pixels.
class StoryboardGesture {
public:
    enum class Press { None, Scene, Dragging, Band, Overlap };
    struct Point {
        int x = 0;
        int y = 0;
    };
    struct Rect {
        int left = 0;
        int top = 0;
        int right = 0;  // the last pixel inside
        int bottom = 0;
        bool contains(Point p) const {
            return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
        }
    };
    // What a move of the mouse starts.
    enum class Step { Nothing, StartDrag, OpenOverlapEditor };

    static constexpr int kDragDistance = 20;
    static constexpr int kOverlapMove = 5;

    void pressScene(int index, Point at);
    void pressOverlap(int index, Point at);
    void pressEmpty(Point at, Point content);
    Step move(Point at);
    // Ends the press (release, or the overlap editor opening); returns what it was.
    Press release();

    Press press() const { return m_press; }
    int pressIndex() const { return m_index; }
    Point pressContent() const { return m_pressContent; }
    Point mouse() const { return m_mouse; }

    // Whether the area scrolls on its own: a band or a drag with the mouse outside `view`.
    bool scrollsOnItsOwn(const Rect& view) const;
    // One tick of that scrolling: how far to scroll each way.
    Point autoScrollStep(const Rect& view);

private:
    static int distance(Point a, Point b);

    Press m_press = Press::None;
    int m_index = -1;
    Point m_pressAt;
    Point m_pressContent;
    Point m_mouse;
    int m_autoStep = 0;
};

// Files dropped from a file manager, as the storyboard takes them: motion templates apart from
// the rest (pictures, or what is to be named as no picture); project files are left to the
// window, which opens a project dropped anywhere. A folder gives the pictures in it, by name; its
// other files (sidecars, notes) and its sub-folders are passed over without a word.
struct DroppedFiles {
    std::vector<std::string> pictures;
    std::vector<std::string> templates;
    // Sound files become the project's sound.
    std::vector<std::string> sounds;
    // Files of no kind the storyboard takes: named to the user, not inserted.
    std::vector<std::string> others;
    bool empty() const {
        return pictures.empty() && templates.empty() && sounds.empty() && others.empty();
    }

    static DroppedFiles sort(const std::vector<std::string>& paths);
};

}  // namespace pm::ui
