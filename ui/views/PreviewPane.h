#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QTimer>
#include <atomic>

class QPainter;
#include <memory>

#include "app/PreferenceParticipant.h"
#include "preview/PreviewSettings.h"
#include "preview/VideoArea.h"
#include "render/RenderModes.h"
#include "ui/framework/PaneView.h"
#include "ui/views/PreviewPlayback.h"

namespace pm {
class ImageCache;
class ProjectContext;
class ProjectRenderer;
}  // namespace pm

namespace pm::preview {
class StillFrame;
}

namespace pm::ui {

using preview::PreviewSettings;
using preview::VideoArea;

// The "Preview" pane: the frame at the cursor of what is edited (the scene being edited, alone,
// or the whole project), at the pane's size in device pixels, in the project's display aspect.
// Frames are rendered on a worker of their own and shown as they are, never scaled when painted;
// while a frame was drawn from a picture's proxy, the pane renders it again every 100 ms until the
// full picture is in.
class PreviewPane : public PaneView, public PreferenceParticipant {
    Q_OBJECT
public:
    // Plays the context's document with its sound, drawing from its picture cache.
    PreviewPane(const QString& caption, ViewContext& context, QWidget* parent = nullptr);
    ~PreviewPane() override;

    VideoArea area() const;
    // Where the frame itself goes: the area, or its inner part when the overscan is masked.
    VideoArea frameArea() const;
    enum class Overscan { Off = 0, Rectangle = 1, Crop = 2, Mask = 3 };
    Overscan overscan() const { return m_overscan; }
    bool titleSafeShown() const { return m_titleSafe; }
    // The renderer's zoom (x, y) that hides the overscan in crop mode, for the area as it is
    // laid out now; 0 in the other modes.
    QPointF cropZoom() const { return {m_cropX, m_cropY}; }
    // Transparency over a checkerboard ("Show Preview with Alpha").
    bool alphaShown() const { return m_alphaShown; }
    // The quality indicator, a dot in the frame's top right corner: green when the frame was
    // drawn from the full pictures, amber from a picture's small proxy while it loads, red when
    // the frame could not be drawn.
    QRect qualityDot() const;
    static QColor qualityColour(RenderQuality quality);
    // Room for a useful picture in the factory layout.
    QSize sizeHint() const override { return {480, 300}; }
    // The time of the frame on screen; negative before the first.
    double shownTime() const;
    PreviewPlayback& playback() { return *m_playback; }

    // The "Preview" preferences: read puts them in force, save takes them from the pane.
    void exchangePreferences(StoreKey& settings, bool save) override;
    // The "Preview" page: the title-safe area, following playback, looping and scrub sound.
    void addPreferencePages(PreferenceSheet& sheet) override;
    PreviewSettings settings() const;
    void applySettings(const PreviewSettings& settings);

    // Play (Space) starts and stops, Stop (Esc) stops; Begin, End, the next and previous frame,
    // scene and selected scene move the cursor (while a scene is edited, they edit that scene).
    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    // After a change of the pane's size or of the project's display aspect: the crop mode's zoom
    // for the new area, and the frame again.
    void layOut();
    // Switches `mode` on, or off when it is on already.
    void toggleOverscan(Overscan mode);
    void applyOverscan(Overscan mode);
    void showAlpha(bool on);
    void paintStill(QPainter& painter, const VideoArea& at) const;
    void paintGuides(QPainter& painter) const;
    void drawGuides(QPainter& painter) const;
    void paintQuality(QPainter& painter, RenderQuality quality) const;
    // Where a navigation command moves the cursor.
    double navigate(int id) const;
    // While a scene is edited, Next and Previous Scene edit its neighbour.
    void editNeighbour(bool next);
    // The previous or next selected scene: edited, or the cursor where it first shows alone.
    void goToSelected(bool next);
    void retry();

    ProjectContext& m_project;
    ImageCache* m_cache;
    std::unique_ptr<ProjectRenderer> m_renderer;
    std::unique_ptr<PreviewPlayback> m_playback;
    std::unique_ptr<preview::StillFrame> m_still;
    QTimer m_retry;
    // A refresh the worker could not take yet.
    bool m_pending = false;
    Overscan m_overscan = Overscan::Off;
    bool m_titleSafe = false;
    // Read by the still frame's worker.
    std::atomic<bool> m_alphaShown{false};
    double m_titleSafePercent = 80.0;
    bool m_updateGui = true;
    // The crop mode's zoom, read by the still frame's worker.
    std::atomic<double> m_cropX{0.0};
    std::atomic<double> m_cropY{0.0};
    // The scene edited (previewed alone), or -1 for the project; read by the worker.
    std::atomic<int> m_sceneId{-1};
};

}  // namespace pm::ui
