/*
 * Shows the frame at the project cursor, painted one to one in device pixels, in one of two ways.
 * While PreviewPlayback plays, paintEvent draws the frame playback last showed. Otherwise refresh
 * asks StillFrame for the cursor's time at frameArea's device size, and the worker renders it
 * through m_renderer. That worker reads the atomic crop zoom, scene id and alpha flag, then queues
 * a repaint. Change-hub signals call refresh, or layOut, which recomputes the crop zoom for both
 * the worker and playback before refreshing. m_retry keeps requesting again while a request was
 * refused or the front frame came from a proxy.
 */
#include "ui/views/PreviewPane.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <array>

#include "app/SceneSelection.h"
#include "audio/SoundTrack.h"
#include "core/ProjectContext.h"
#include "core/TickTime.h"
#include "document/ProjectDocument.h"
#include "preview/Navigation.h"
#include "preview/PreviewRender.h"
#include "preview/StillFrame.h"
#include "render/ProjectRenderer.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/PreferenceSheet.h"

namespace pm::ui {

using preview::Navigation;
using preview::StillFrame;

namespace {

// Period of m_retry: how often retry checks for a refused request or a proxy frame.
constexpr int kRetryMs = 100;
const QColor kGuideLine{255, 255, 255};
const QColor kGuideOutline{0, 0, 0};
// The option commands take consecutive ids from cmd::kPreviewOptionFirst; commandState and
// runCommand both switch on these constants.
constexpr int kDisplayOverscan = cmd::kPreviewOptionFirst;
constexpr int kMaskOverscan = cmd::kPreviewOptionFirst + 1;
constexpr int kCropOverscan = cmd::kPreviewOptionFirst + 2;
constexpr int kTitleSafe = cmd::kPreviewOptionFirst + 3;
constexpr int kShowAlpha = cmd::kPreviewOptionFirst + 4;
constexpr int kDisableScrubAudio = cmd::kPreviewOptionFirst + 5;

// The playback's frame step comes from the display's frame duration through frameSecondsFor, so it
// always falls in the 10–60 fps range or is 1/30 s.
PreviewPlayback::Host playbackHost(ViewContext& context) {
    return {context.document.context(), context.imageCache, &context.document.sound(),
            context.setAppState, PreviewPlayback::frameSecondsFor(context.displayFrameDuration())};
}

}  // namespace

PreviewPane::PreviewPane(const QString& caption, ViewContext& context, QWidget* parent)
    : PaneView(caption, context, parent),
      m_project(context.document.context()),
      m_cache(context.imageCache),
      m_renderer(std::make_unique<ProjectRenderer>(m_project)),
      m_playback(std::make_unique<PreviewPlayback>(playbackHost(context))) {
    // paintEvent draws playback's current frame while playing, so each shown frame only needs a
    // repaint.
    connect(m_playback.get(), &PreviewPlayback::frameShown, this, [this] { update(); });
    connect(m_playback.get(), &PreviewPlayback::stopped, this, [this] {
        // A still frame that finished while playback painted its own frames was never painted:
        // without this the pane would wait for that paint and follow the cursor no more.
        m_still->release();
        refresh();
    });
    setBackgroundRole(QPalette::Dark);
    // The queued repaint can arrive after the pane is gone; the QPointer is then null and the
    // check in the lambda skips the update.
    QPointer<PreviewPane> self(this);
    // The first callback renders `time` into the worker's target buffer; the second runs on the
    // worker once a frame is ready.
    m_still = std::make_unique<StillFrame>(
        [this](double time, const ImageBuffer& target) {
            // Set here, on the worker, so that no render reads it while it changes.
            m_renderer->setOverscan(m_cropX, m_cropY);
            m_renderer->setScene(m_sceneId);
            return preview::renderPreviewFrame(*m_renderer, m_cache, time, target, m_alphaShown);
        },
        [self] {
            // From the worker: the pane paints on its own thread.
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) {
                        self->update();
                    }
                },
                Qt::QueuedConnection);
        });
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &PreviewPane::retry);
    const auto again = [this] { refresh(); };
    // The display aspect may have changed: the area, and with it the crop mode's zoom.
    const auto layOutAgain = [this] { layOut(); };
    // A scene made current is previewed alone: its own times and length.
    const auto sceneAgain = [this] {
        m_sceneId = m_project.project().currentSceneId();
        layOut();
    };
    // Read before the first refresh, so the first still frame previews the same object that
    // sceneAgain would pick.
    m_sceneId = m_project.project().currentSceneId();
    ChangeHubAdaptor& changes = context.changes;
    // Playback steps by the time display's frames.
    connect(&changes, &ChangeHubAdaptor::timeDisplayChanged, this, [this] {
        // Only the step is updated; a run in progress keeps the step it started with.
        m_playback->setFrameSeconds(
            PreviewPlayback::frameSecondsFor(this->context().displayFrameDuration()));
    });
    // A replaced project has its own current scene, so the id is read again, not just relaid out.
    connect(&changes, &ChangeHubAdaptor::projectReplaced, this, sceneAgain);
    connect(&changes, &ChangeHubAdaptor::projectChanged, this, layOutAgain);
    connect(&changes, &ChangeHubAdaptor::sceneChanged, this, layOutAgain);
    connect(&changes, &ChangeHubAdaptor::currentSceneChanged, this, sceneAgain);
    connect(&changes, &ChangeHubAdaptor::keysChanged, this, again);
    // Both calls return at once while playing, so cursor moves driven by playback neither request
    // stills nor scrub.
    connect(&changes, &ChangeHubAdaptor::cursorMoved, this, [this](float cursor) {
        refresh();
        m_playback->scrub(cursor);
    });
}

// The workers go (and with them every render) before the renderers they use.
PreviewPane::~PreviewPane() {
    // Playback goes first because its destructor calls stop, which can emit stopped; the handler
    // for that uses m_still, which must still exist then.
    m_playback.reset();
    m_still.reset();
}

// The second value is the checked state; Play is always enabled and checked while playing, Stop is
// enabled only while playing.
std::optional<CommandState> PreviewPane::commandState(int id) const {
    switch (id) {
        case cmd::kPlay:
            return CommandState{true, m_playback->playing()};
        case cmd::kStop:
            return CommandState{m_playback->playing(), false};
        case cmd::kBegin:
        case cmd::kEnd:
        case cmd::kNextFrame:
        case cmd::kPreviousFrame:
            return CommandState{true, false};
        case cmd::kNextScene:
        case cmd::kPreviousScene:
            // Scene navigation needs at least one scene; selected-scene navigation needs at least
            // one selected.
            return CommandState{m_project.project().sceneCount() > 0, false};
        case cmd::kNextSelected:
        case cmd::kPreviousSelected:
            return CommandState{context().selection.selectedCount() > 0, false};
        case kDisableScrubAudio:
            // Checked while the sound is off.
            return CommandState{true, !m_playback->scrubAudio()};
        case kDisplayOverscan:
            return CommandState{true, m_overscan == Overscan::Rectangle};
        case kMaskOverscan:
            return CommandState{true, m_overscan == Overscan::Mask};
        case kCropOverscan:
            return CommandState{true, m_overscan == Overscan::Crop};
        case kTitleSafe:
            return CommandState{true, m_titleSafe};
        case kShowAlpha:
            return CommandState{true, m_alphaShown};
        default:
            return std::nullopt;
    }
}

bool PreviewPane::runCommand(int id) {
    switch (id) {
        case cmd::kPlay:
            if (m_playback->playing()) {
                m_playback->stop();
            } else {
                // frameArea, not area: in Mask mode playback renders only the inner part, the same
                // size refresh requests for stills.
                const VideoArea a = frameArea();
                const double scale = devicePixelRatioF();
                // Device pixels, so the frames paintEvent draws at this pixel ratio fill the frame
                // area unscaled.
                m_playback->play(static_cast<int>(a.width * scale),
                                 static_cast<int>(a.height * scale));
            }
            return true;
        case cmd::kStop:
            m_playback->stop();
            return true;
        case kDisableScrubAudio:
            m_playback->setScrubAudio(!m_playback->scrubAudio());
            return true;
        case kDisplayOverscan:
            toggleOverscan(Overscan::Rectangle);
            return true;
        case kMaskOverscan:
            toggleOverscan(Overscan::Mask);
            return true;
        case kCropOverscan:
            toggleOverscan(Overscan::Crop);
            return true;
        case kTitleSafe:
            m_titleSafe = !m_titleSafe;
            update();
            return true;
        case kShowAlpha:
            showAlpha(!m_alphaShown);
            return true;
        case cmd::kBegin:
        case cmd::kEnd:
            m_playback->stop();
            // The cursor is a fraction of the current object's length: 0 is its start, 1 its end.
            m_project.project().current().setCursor(id == cmd::kBegin ? 0.0f : 1.0f);
            return true;
        case cmd::kNextScene:
        case cmd::kPreviousScene:
            m_playback->stop();
            // While a scene is edited, the scene commands change which scene is edited; otherwise
            // the cursor jumps to a scene start in the project.
            if (m_project.project().currentSceneId() >= 0) {
                editNeighbour(id == cmd::kNextScene);
            } else {
                m_project.project().setCursor(static_cast<float>(navigate(id)));
            }
            return true;
        case cmd::kNextSelected:
        case cmd::kPreviousSelected:
            m_playback->stop();
            goToSelected(id == cmd::kNextSelected);
            return true;
        case cmd::kNextFrame:
        case cmd::kPreviousFrame:
            m_playback->stop();
            m_project.project().current().setCursor(static_cast<float>(navigate(id)));
            return true;
        default:
            return false;
    }
}

// The largest rectangle of the project's display aspect that fits the widget; the guides and the
// mask fill use it.
VideoArea PreviewPane::area() const {
    return VideoArea::fit(width(), height(), m_project.project().vAspRatio());
}

VideoArea PreviewPane::frameArea() const {
    return m_overscan == Overscan::Mask ? area().overscanInset() : area();
}

void PreviewPane::toggleOverscan(Overscan mode) {
    // The same command again switches its mode off.
    applyOverscan(m_overscan == mode ? Overscan::Off : mode);
}

// update is needed besides layOut's refresh: the guides change even when no new frame is rendered,
// and refresh does nothing while playing.
void PreviewPane::applyOverscan(Overscan mode) {
    m_overscan = mode;
    layOut();
    update();
}

// Crop mode's zoom depends on the area's size, so it is recomputed on every resize or aspect
// change; the other modes use 0. The still worker reads the atomics at its next render; playback
// applies them at its next start.
void PreviewPane::layOut() {
    const VideoArea a = area();
    const bool crop = m_overscan == Overscan::Crop;
    const double kx = crop ? VideoArea::overscanZoom(a.width) : 0.0;
    const double ky = crop ? VideoArea::overscanZoom(a.height) : 0.0;
    m_cropX = kx;
    m_cropY = ky;
    m_playback->setOverscan(kx, ky);
    refresh();
}

void PreviewPane::showAlpha(bool on) {
    // Atomic because the still worker reads it in its render callback.
    m_alphaShown = on;
    // Program-wide: renders keep alpha only while it is shown.
    setFlattenAlpha(!on);
    m_playback->setAlphaDisplay(on);
    refresh();
}

void PreviewPane::exchangePreferences(StoreKey& settings, bool save) {
    // Read over the factory values, so that an empty node brings them back.
    PreviewSettings values = save ? this->settings() : PreviewSettings{};
    values.exchange(settings, save);
    if (!save) {
        applySettings(values);
    }
}

// The widgets belong to `page`; the apply callback reads them and starts from the current
// settings, so the overscan mode and the title-safe toggle, which the page does not show, keep
// their values.
void PreviewPane::addPreferencePages(PreferenceSheet& sheet) {
    const PreviewSettings now = settings();
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    QDoubleSpinBox* safe =
        preferenceNumber(page, 10.0, 100.0, 1.0, 0, now.titleSafePercent, tr(" %"));
    form->addRow(tr("Title-safe area:"), safe);
    auto* follow = new QCheckBox(tr("Keep the other panes up to date while playing"), page);
    follow->setChecked(now.updateGui);
    form->addRow(follow);
    auto* loop = new QCheckBox(tr("Play in a loop"), page);
    loop->setChecked(now.continuous);
    form->addRow(loop);
    auto* scrub = new QCheckBox(tr("Play the sound while the cursor is moved"), page);
    scrub->setChecked(now.scrubAudio);
    form->addRow(scrub);
    // The widget pointers are captured by value and read only when the page is applied.
    sheet.addPage(page, tr("Preview"), [=, this] {
        PreviewSettings s = settings();
        s.titleSafePercent = safe->value();
        s.updateGui = follow->isChecked();
        s.continuous = loop->isChecked();
        s.scrubAudio = scrub->isChecked();
        applySettings(s);
        update();
    });
}

// Looping and scrub sound live in the playback object; the overscan mode is stored as its enum
// value, 0 to 3.
PreviewSettings PreviewPane::settings() const {
    PreviewSettings s;
    s.titleSafePercent = m_titleSafePercent;
    s.updateGui = m_updateGui;
    s.continuous = m_playback->continuous();
    s.overscanMode = static_cast<int>(m_overscan);
    s.titleSafe = m_titleSafe;
    s.scrubAudio = m_playback->scrubAudio();
    return s;
}

void PreviewPane::applySettings(const PreviewSettings& s) {
    m_titleSafePercent = s.titleSafePercent;
    m_updateGui = s.updateGui;
    // Tells the hub whether the other views follow the cursor while playback moves it.
    changes().setViewsFollowPlayback(m_updateGui);
    m_titleSafe = s.titleSafe;
    m_playback->setContinuous(s.continuous);
    m_playback->setScrubAudio(s.scrubAudio);
    // Last, because applyOverscan lays out and repaints with everything else already set.
    applyOverscan(static_cast<Overscan>(s.overscanMode));
}

void PreviewPane::paintGuides(QPainter& painter) const {
    if (m_overscan != Overscan::Rectangle && !m_titleSafe) {
        return;
    }
    // A light line in a dark outline shows on a light picture and on a dark one alike (a plain
    // red line vanishes on a red photograph). The light line keeps the guides' one-pixel place.
    painter.save();
    // Three pixels wide on the same path as the one-pixel line, so the dark edge shows one pixel
    // on each side; the miter join keeps the rectangle's corners square.
    QPen outline(kGuideOutline, 3);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    drawGuides(painter);
    painter.setPen(QPen(kGuideLine, 1));
    drawGuides(painter);
    painter.restore();
}

void PreviewPane::drawGuides(QPainter& painter) const {
    const VideoArea a = area();
    if (m_overscan == Overscan::Rectangle) {
        const VideoArea in = a.overscanInset();
        // One less in width and height, because a one-pixel pen draws the rectangle's right and
        // bottom edges one pixel beyond x + width and y + height.
        painter.drawRect(in.x, in.y, in.width - 1, in.height - 1);
    }
    if (m_titleSafe) {
        const VideoArea s = a.titleSafe(m_titleSafePercent, m_overscan == Overscan::Crop);
        // Each corner mark is a tenth of the area long: in a 640 x 360 area, marks are 64 pixels
        // across and 36 down.
        const int dx = a.width / 10;
        const int dy = a.height / 10;
        const int right = s.x + s.width - 1;
        const int bottom = s.y + s.height - 1;
        // Each entry is a corner and the signs that point its marks inward: top left (1, 1) draws
        // right and down, bottom right (-1, -1) draws left and up.
        for (const auto& [cx, cy, sx, sy] :
             {std::array{s.x, s.y, 1, 1}, std::array{right, s.y, -1, 1},
              std::array{s.x, bottom, 1, -1}, std::array{right, bottom, -1, -1}}) {
            painter.drawLine(cx, cy, cx + sx * dx, cy);
            painter.drawLine(cx, cy, cx, cy + sy * dy);
        }
    }
}

QColor PreviewPane::qualityColour(RenderQuality quality) {
    switch (quality) {
        case RenderQuality::Full:
            return {40, 180, 60};
        case RenderQuality::Proxy:
            return {240, 170, 0};
        default:
            return {220, 30, 30};
    }
}

// An 8-pixel square 4 pixels in from the frame's top-right corner: for a frame at x 0, 480 wide,
// the dot spans x 468 to 475 at y 4.
QRect PreviewPane::qualityDot() const {
    constexpr int kDot = 8;
    constexpr int kMargin = 4;
    const VideoArea a = frameArea();
    return {a.x + a.width - kMargin - kDot, a.y + kMargin, kDot, kDot};
}

void PreviewPane::paintQuality(QPainter& painter, RenderQuality quality) const {
    // Too small a frame to spare the room.
    if (frameArea().width < 64 || frameArea().height < 32) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A translucent dark rim keeps the dot visible on a picture of its own colour.
    painter.setPen(QPen(QColor(0, 0, 0, 160), 1));
    painter.setBrush(qualityColour(quality));
    painter.drawEllipse(qualityDot());
    painter.restore();
}

double PreviewPane::shownTime() const {
    // The front buffer's time, which StillFrame reports as negative before the first frame.
    return m_still->frontTime();
}

// Results are cursor fractions. A frame step is frameSeconds over the object's length: 1/30 s in a
// 10 s scene steps by 1/300. Scene starts are divided by the whole project's length.
double PreviewPane::navigate(int id) const {
    const Project& project = m_project.project();
    const double cursor = project.current().cursor();
    // The project's length when no scene is current.
    const double length = ticksToSeconds(project.lengthOf(project.currentSceneId()));
    if (id == cmd::kNextFrame || id == cmd::kPreviousFrame) {
        return Navigation::stepFrame(cursor, m_playback->frameSeconds() / length,
                                     id == cmd::kNextFrame);
    }
    std::vector<double> starts;
    for (int i = 0; i < project.sceneCount(); ++i) {
        starts.push_back(static_cast<double>(project.startAt(i)) /
                         static_cast<double>(project.projectLength()));
    }
    return Navigation::sceneStart(starts, cursor, id == cmd::kNextScene);
}

// At the first or last scene the neighbour index falls out of range and nothing changes.
void PreviewPane::editNeighbour(bool next) {
    Project& project = m_project.project();
    const int index = project.indexOf(project.currentSceneId()) + (next ? 1 : -1);
    if (index >= 0 && index < project.sceneCount()) {
        project.selectScene(project.idAt(index));
    }
}

void PreviewPane::goToSelected(bool next) {
    Project& project = m_project.project();
    std::vector<int> indexes;
    // Selected ids no longer in the project give a negative index and are dropped.
    for (const int id : context().selection.selectedIds()) {
        if (const int index = project.indexOf(id); index >= 0) {
            indexes.push_back(index);
        }
    }
    if (const int edited = project.indexOf(project.currentSceneId()); edited >= 0) {
        // Editing a scene: the nearest selected one before or after it becomes the edited one.
        std::sort(indexes.begin(), indexes.end());
        // upper_bound finds the first index after the edited one, lower_bound the first not before
        // it, so its predecessor is the last one before. With {1, 3, 5} and scene 3 edited, Next
        // edits 5 and Previous edits 1.
        const auto after = std::upper_bound(indexes.begin(), indexes.end(), edited);
        const auto before = std::lower_bound(indexes.begin(), indexes.end(), edited);
        if (next && after != indexes.end()) {
            project.selectScene(project.idAt(*after));
        } else if (!next && before != indexes.begin()) {
            project.selectScene(project.idAt(*std::prev(before)));
        }
        return;
    }
    // Where each shows alone, as a click on it in the storyboard goes.
    std::vector<double> starts;
    // Cursor fractions of the project where each selected scene first shows alone.
    for (const int index : indexes) {
        starts.push_back(static_cast<double>(project.soloStartAt(index)) /
                         static_cast<double>(project.projectLength()));
    }
    // With no selected start in that direction, the cursor stays where it is.
    if (const auto to = Navigation::nearestStart(starts, project.cursor(), next)) {
        project.setCursor(static_cast<float>(*to));
    }
}

void PreviewPane::refresh() {
    if (m_playback->playing()) {
        return;  // the frames come from playback
    }
    const VideoArea a = frameArea();
    const double scale = devicePixelRatioF();
    const double time = m_project.project().current().cursor();
    // request returns false when the worker cannot take it yet; m_pending then makes retry and
    // paintEvent ask again.
    m_pending = !m_still->request(time, static_cast<int>(a.width * scale),
                                  static_cast<int>(a.height * scale));
    // The timer is started only if idle, so repeated refusals do not restart its period.
    if (m_pending && !m_retry.isActive()) {
        m_retry.start();
    }
}

void PreviewPane::retry() {
    // Again while a request waits, and while the frame shows a proxy.
    if (m_pending || m_still->frontQuality() == RenderQuality::Proxy) {
        refresh();
    } else {
        // Nothing left to wait for; paintEvent starts the timer again when a proxy frame appears.
        m_retry.stop();
    }
}

void PreviewPane::resizeEvent(QResizeEvent* event) {
    PaneView::resizeEvent(event);
    // A new size changes the area, and with it crop mode's zoom and the frame size to request.
    layOut();
}

void PreviewPane::paintStill(QPainter& painter, const VideoArea& at) const {
    // Held for the paint: the worker swaps the buffers only once the paint is done with them.
    const StillFrame::Front front = m_still->front();
    if (front.shown()) {
        // The rows as they are: rendered at this size, wrapped without a copy.
        const ImageBuffer& frame = front.frame();
        // The buffer's pitch serves as bytes per line; Format_RGB32 ignores the fourth byte of
        // each pixel.
        QImage image(frame.pixels, static_cast<int>(frame.width), static_cast<int>(frame.height),
                     frame.pitch, QImage::Format_RGB32);
        // Marking the device-pixel image with the widget's ratio draws it over the frame area in
        // logical coordinates, one image pixel per screen pixel.
        image.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(QPoint(at.x, at.y), image);
    }
    // Guides are drawn even before any frame exists.
    paintGuides(painter);
    if (front.shown()) {
        paintQuality(painter, front.quality());
    }
}

void PreviewPane::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const VideoArea a = frameArea();
    if (m_overscan == Overscan::Mask) {
        const VideoArea whole = area();
        // In Mask mode the whole area is filled in the window colour and the frame drawn in its
        // inset, so the overscan band shows solid.
        painter.fillRect(whole.x, whole.y, whole.width, whole.height, palette().window());
    }
    // Playing with no frame shown yet falls through to the still frame.
    if (const preview::PreviewFrame* played =
            m_playback->playing() ? m_playback->shown() : nullptr) {
        // Rows four bytes per pixel, the same pitch PreviewPlayback renders with.
        QImage image(played->pixels.data(), played->width, played->height, played->width * 4,
                     QImage::Format_RGB32);
        image.setDevicePixelRatio(devicePixelRatioF());
        painter.drawImage(QPoint(a.x, a.y), image);
        paintGuides(painter);
        // Playback stores the render result as an int in the frame; it is cast back here.
        paintQuality(painter, static_cast<RenderQuality>(played->quality));
        return;
    }
    paintStill(painter, a);
    // Tells StillFrame the front buffer is no longer in use, so the worker may swap.
    m_still->painted();
    // A request the worker could not take goes now, not at the next retry.
    if (m_pending) {
        QMetaObject::invokeMethod(this, &PreviewPane::refresh, Qt::QueuedConnection);
    }
    if (m_still->frontQuality() == RenderQuality::Proxy && !m_retry.isActive()) {
        m_retry.start();
    }
}

}  // namespace pm::ui
