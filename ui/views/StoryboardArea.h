#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>
#include <QTimer>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "ui/framework/ItemDropTarget.h"
#include "ui/framework/ViewContext.h"
#include "ui/views/StoryboardGesture.h"
#include "ui/views/StoryboardItems.h"
#include "ui/views/StoryboardLayout.h"
#include "ui/views/StoryboardSelectionRules.h"
#include "ui/views/ThumbnailCache.h"

class QMimeData;
class QRubberBand;

namespace pm::ui {

// The storyboard's thumbnail area: a cell per scene with the overlap box after it, laid out to
// the area's shape. Clicks and keys select scenes and make a scene or an overlap current, which
// moves the project's cursor there; while a scene is edited, they edit another scene instead and
// leave the selection alone. Thumbnails are scaled when the scenes or the size change, never
// while painting.
class StoryboardArea : public QAbstractScrollArea, public ItemDropTarget {
    Q_OBJECT
public:
    // Display info: the text under each thumbnail.
    enum Info { kInfoNone = 0, kInfoLength = 1, kInfoStart = 2, kInfoIndex = 3 };

    explicit StoryboardArea(ViewContext& context, QWidget* parent = nullptr);
    ~StoryboardArea() override;

    const StoryboardLayout& layout() const { return m_layout; }
    int sizeIndex() const { return m_sizeIndex; }
    int info() const { return m_info; }
    void setSizeIndex(int index);
    void setInfo(int info);
    StoryboardItem current() const { return m_current; }
    const ThumbnailCache& thumbnails() const { return m_thumbnails; }
    int previewed() const { return m_previewed; }
    // Editing is off while the program plays or exports; a click during playback plays on from
    // the item clicked.
    void setLocked(bool locked, bool playing) {
        m_locked = locked;
        m_playing = playing;
    }
    bool locked() const { return m_locked; }
    // Scene editing: the storyboard only shows and navigates.
    bool editingScene() const;

    // The item becomes current: the cursor moves to it, or, while a scene is edited, the scene
    // is edited.
    void makeCurrent(StoryboardItem item);
    // Files dropped at a viewport point: motion templates go onto the scene there (`withMenu`,
    // Ctrl held at the drop: the Storyboard Template menu asks how), pictures are inserted
    // there. False when none is taken (no such files, templates beside the scenes, or editing is
    // off). The drop event's entry, which tests call directly.
    bool drop(const QMimeData* mime, QPoint at, bool withMenu = false);
    // Where scenes dropped now would go (-2: no drop under way).
    int dropTarget() const { return m_dropTarget; }

    // Items of the program's own views: pictures (kind 4) go in between the scenes, templates
    // (kind 3) onto the scene under the mouse.
    bool itemDragOver(const ItemList& items, QPoint at) override;
    bool itemDrop(const ItemList& items, QPoint at, bool withMenu) override;
    void itemDragLeave() override;

    // After the project was replaced (nothing selected) or changed.
    void projectReplaced();
    void projectChanged();
    // The cursor moved or another scene is edited.
    void followCursor();
    void scrollToScene(int index);
    void scrollToPreviewed() { scrollToScene(m_previewed); }
    // The tooltip at a viewport point: the scene's number, picture, start and length, or the
    // transition's length; empty elsewhere.
    QString tipAt(QPoint at) const;
    // Where a content point lies in the viewport, and back.
    QPoint toViewport(QPoint content) const;
    QPoint toContent(QPoint viewport) const;

signals:
    void selectionChanged();
    // Pictures to insert after the scene `after` (-1: first): dropped files, or none when the
    // user is to choose them (a double click on empty space).
    void insertRequested(int after, const std::vector<std::string>& files);
    // Motion templates dropped on scene `index`; with the menu of ways to apply them.
    void templatesDropped(int index, const std::vector<std::string>& files, bool withMenu);
    // A sound file dropped: the project's sound.
    void soundDropped(const std::string& file);
    // Dropped files the storyboard does not take (neither pictures, templates nor sounds).
    void othersDropped(const std::vector<std::string>& files);
    // The selected scenes dragged to just after `target` (-1: the start).
    void moveRequested(int target);
    // A press held on the transition after scene `index`: its length is to be edited.
    void overlapEditRequested(int index);
    // A right click at a global point, over a scene, an overlap or nothing.
    void menuRequested(QPoint at, StoryboardLayout::Item item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void relayout();
    void refreshThumbnails();
    void paintDropMark(class QPainter& painter) const;
    // Tracks a drag of the selected scenes: the drop target under `at` and the cursor.
    void dragScenesTo(QPoint at);
    // The rubber band or the drag follows the mouse; outside the area the view scrolls.
    void followMouse();
    void editOverlap();
    void scrollTowardsMouse();
    void paintCell(class QPainter& painter, int index) const;
    bool handleKey(int key, Qt::KeyboardModifiers modifiers);

    ViewContext& m_context;
    StoryboardSelectionRules m_rules;
    StoryboardLayout m_layout;
    int m_sizeIndex = 2;
    int m_info = kInfoIndex;
    int m_count = 0;
    StoryboardItem m_current;
    int m_previewed = -1;
    bool m_locked = false;
    bool m_playing = false;
    bool m_settingCursor = false;
    int m_dropTarget = -2;
    ThumbnailCache m_thumbnails;
    QTimer m_thumbnailTimer;
    // The press that may become a click, a drag, a rubber band or a transition's editor.
    StoryboardGesture m_gesture;
    QTimer m_autoScroll;
    QTimer m_overlapHold;
    int m_wheelRest = 0;
    std::unique_ptr<QRubberBand> m_band;
};

}  // namespace pm::ui
