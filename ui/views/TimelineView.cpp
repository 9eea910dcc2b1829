/*
 * Assembles the timeline pane, where all the parts share one TimelineState. The names column and
 * the keys display sit side by side in a splitter, a vertical bar scrolls both, and a bottom strip
 * holds fit, zoom and the horizontal view bar. Document change signals lead to follow, which
 * resets the axis span and then calls refreshRows to size the row scrolling to the display's
 * height. Context menus are requested by the display; their actions take their state from
 * commandState and run through runCommand, both of which use the place the display recorded when
 * the menu opened.
 */
#include "ui/views/TimelineView.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <filesystem>
#include <set>

#include "app/ItemList.h"
#include "app/KeyEdits.h"
#include "app/ProjectEdits.h"
#include "core/KeyframeDesc.h"
#include "core/MarkerList.h"
#include "core/MessageIds.h"
#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "core/StringTable.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/MessageWord.h"
#include "ui/views/TimelineNames.h"
#include "ui/views/TimelineState.h"
#include "ui/views/ViewBar.h"

namespace pm::ui {

namespace {

// Questions with OK and Cancel.
constexpr std::uint32_t kOkCancel = MessageWord::kOkButton | MessageWord::kCancelButton;

}  // namespace

// The state is built in the initialiser list, before the body makes the children that keep a
// reference to it.
TimelineView::TimelineView(const QString& caption, ViewContext& context, QWidget* parent)
    : PaneView(caption, context, parent), m_state(std::make_unique<TimelineState>(context)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Left: the Edit Project button and the picture's name over the names; right: the keys.
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(2);
    auto* editProject = new QToolButton(left);
    editProject->setDefaultAction(commandAction(cmd::kEditProject));
    editProject->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button is as tall as the ruler, so the names below it start level with the display's
    // first row.
    editProject->setFixedSize(120, TimelineState::kRulerHeight);
    m_picture = new QLabel(left);
    m_picture->setMinimumWidth(10);
    top->addWidget(editProject);
    top->addWidget(m_picture, 1);
    leftLayout->addLayout(top);
    m_names = new TimelineNames(*m_state, left);
    leftLayout->addWidget(m_names, 1);

    m_display = new TimelineDisplay(*m_state, this);
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(3);
    splitter->addWidget(left);
    splitter->addWidget(m_display);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    // These are the starting widths; the stretch factor gives any extra width to the keys.
    splitter->setSizes({160, 480});
    m_rowsBar = new QScrollBar(Qt::Vertical, this);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(splitter, 1);
    middle->addWidget(m_rowsBar);
    layout->addLayout(middle, 1);

    // The bottom strip: Scale To Fit, the zoom buttons and the view bar.
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    m_fit = new QToolButton(this);
    m_fit->setText(tr("Fit"));
    m_fit->setToolTip(tr("Scale To Fit: the whole time in view"));
    m_fit->setCheckable(true);
    m_fit->setChecked(true);
    m_fit->setFixedSize(30, 20);
    m_zoomIn = new QToolButton(this);
    m_zoomIn->setText("+");
    m_zoomIn->setFixedSize(20, 20);
    m_zoomOut = new QToolButton(this);
    m_zoomOut->setText("-");
    m_zoomOut->setFixedSize(20, 20);
    // The view bar edits the axis's window directly, so windowChanged only needs a repaint of the
    // display.
    m_bar = new ViewBar(m_state->axis.window(), Qt::Horizontal, this);
    bottom->addWidget(m_fit);
    bottom->addWidget(m_zoomIn);
    bottom->addWidget(m_zoomOut);
    bottom->addWidget(m_bar, 1);
    layout->addLayout(bottom);

    connect(m_fit, &QToolButton::toggled, this, [this](bool on) { setScaleToFit(on); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoom(true); });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoom(false); });
    connect(m_bar, &ViewBar::windowChanged, m_display, qOverload<>(&QWidget::update));
    connect(m_names, &TimelineNames::rowsChanged, this, &TimelineView::refreshRows);
    // The scroll bar's value is the first shown row, and TimelineRows clamps it again.
    connect(m_rowsBar, &QScrollBar::valueChanged, this, [this](int first) {
        m_state->rows.scrollTo(first);
        m_names->update();
        m_display->update();
    });
    connect(m_display, &TimelineDisplay::menuRequested, this, &TimelineView::showMenu);

    ChangeHubAdaptor& hub = changes();
    // Each of these changes can alter the span, the edited object or the rows, so every one runs
    // the full follow.
    for (const auto signal :
         {&ChangeHubAdaptor::projectReplaced, &ChangeHubAdaptor::projectChanged,
          &ChangeHubAdaptor::sceneChanged, &ChangeHubAdaptor::currentSceneChanged,
          &ChangeHubAdaptor::timeDisplayChanged}) {
        connect(&hub, signal, this, &TimelineView::follow);
    }
    connect(&hub, &ChangeHubAdaptor::viewCursorMoved, this, [this](float) {
        m_display->update();
        // The cursor is a fraction of the span, so multiplying by totalFrames gives the bar a
        // frame: 0.25 of 200 frames is 50.
        m_bar->setCursor(m_state->scene().cursor() * m_state->axis.totalFrames());
    });
    connect(&hub, &ChangeHubAdaptor::keysChanged, m_display,
            [this](unsigned) { m_display->update(); });
    connect(&hub, &ChangeHubAdaptor::markersChanged, m_display, qOverload<>(&QWidget::update));
    connect(&hub, &ChangeHubAdaptor::appStateChanged, this, [this](AppState state) {
        // commandState reads this flag to turn off edits while playing or busy.
        m_state->locked = isPlaying(state) || state == AppState::Busy;
    });
    bindScopedKeys();
    // Runs once so that the first paint already has the span, the picture name and the row range.
    follow();
}

TimelineView::~TimelineView() = default;

bool TimelineView::scaleToFit() const {
    return m_fit->isChecked();
}

void TimelineView::setScaleToFit(bool on) {
    if (m_fit->isChecked() != on) {
        m_fit->setChecked(on);  // comes back here through toggled()
        return;
    }
    // Fit resets the window to the whole span, and leaving fit keeps the window as it is.
    if (on) {
        m_state->axis.window().showAll();
    }
    // The zoom buttons and the bar work only while the whole time is not forced into view.
    m_zoomIn->setEnabled(!on);
    m_zoomOut->setEnabled(!on);
    m_bar->setEnabled(!on);
    m_bar->update();
    m_display->update();
}

void TimelineView::zoom(bool in) {
    // A zoom leaves fit mode first; otherwise the next follow would call showAll and undo the
    // zoom.
    setScaleToFit(false);
    ViewWindow& window = m_state->axis.window();
    // The cursor's frame is passed to the window as the place to zoom at.
    const double cursor = m_state->scene().cursor() * m_state->axis.totalFrames();
    in ? window.zoomIn(cursor) : window.zoomOut(cursor);
    m_bar->update();
    m_display->update();
}

void TimelineView::follow() {
    // The span is set first so that showAll works on the new span.
    m_state->followSpan();
    if (scaleToFit()) {
        m_state->axis.window().showAll();
    }
    const Scene& scene = m_state->scene();
    // Only a scene has a picture, so the project (id -1) shows an empty name.
    m_picture->setText(m_state->objectId() >= 0
                           ? QString::fromStdString(
                                 std::filesystem::path(scene.picture().path()).filename().string())
                           : QString());
    m_bar->setCursor(scene.cursor() * m_state->axis.totalFrames());
    refreshRows();
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    PaneView::resizeEvent(event);
    // As many rows as fit now.
    refreshRows();
}

void TimelineView::refreshRows() {
    // Counts the rows that fit under the ruler: a 200-pixel display gives (200 - 17) / 16 = 11.
    const int fitting = std::max(
        1, (m_display->height() - TimelineState::kRulerHeight) / TimelineState::kRowHeight);
    TimelineRows& rows = m_state->rows;
    rows.setFitting(fitting);
    const int shown = static_cast<int>(rows.shown().size());
    // The range ends where the last page of rows just fits, matching scrollTo's clamp.
    m_rowsBar->setRange(0, std::max(0, shown - fitting));
    m_rowsBar->setPageStep(fitting);
    // If the value changes, valueChanged fires and scrolls the rows to the same already-clamped
    // first row.
    m_rowsBar->setValue(rows.firstShown());
    m_names->update();
    m_display->update();
    m_bar->update();
}

bool TimelineView::anySelected() const {
    const Scene& scene = m_state->scene();
    // Walks every track key by key and stops at the first selected key.
    for (int p = 0; p < kParameterCount; ++p) {
        KeyframeDesc key;
        for (int i = 0; scene.getKey(p, i, key); ++i) {
            if (key.selected != 0) {
                return true;
            }
        }
    }
    return false;
}

void TimelineView::showMenu(TimelineDisplay::Menu menu, QPoint at) {
    QMenu popup(this);
    const auto add = [&](QMenu& to, int id) { to.addAction(commandAction(id)); };
    switch (menu) {
        case TimelineDisplay::Menu::Ruler: {
            QMenu* keys = popup.addMenu(tr("&Add Keyframes to.."));
            for (const int i : {0, 1, 2, 4, 3, 5}) {
                add(*keys, cmd::kAddKeysFirst + i);
            }
            add(popup, cmd::kCropExcessTime);
            QMenu* time = popup.addMenu(tr("Add &Time at Timeline cursor"));
            for (const int i : {2, 4, 5, 6}) {
                add(*time, cmd::kAddTimeFirst + i);
            }
            add(*time, cmd::kAddCustomTime);
            popup.addSeparator();
            for (const int id : {cmd::kCut, cmd::kCopy, cmd::kPaste}) {
                add(popup, id);
            }
            add(popup, cmd::kCursorToMouse);
            QMenu* markers = popup.addMenu(tr("Marker"));
            for (const int id :
                 {cmd::kAddMarker, cmd::kPreviousMarker, cmd::kNextMarker, cmd::kClearMarkers}) {
                add(*markers, id);
            }
            QMenu* reference = popup.addMenu(tr("Time &Reference"));
            add(*reference, cmd::kProjectTime);
            add(*reference, cmd::kSceneTime);
            break;
        }
        case TimelineDisplay::Menu::Marker:
            add(popup, cmd::kDeleteMarker);
            add(popup, cmd::kMoveToMarker);
            break;
        case TimelineDisplay::Menu::Selected:
            for (const int id : {cmd::kCut, cmd::kCopy, cmd::kPaste, cmd::kDeleteKeys}) {
                add(popup, id);
            }
            break;
        case TimelineDisplay::Menu::Interpolation:
            for (int i = 0; i < 3; ++i) {
                add(popup, cmd::kKeyModeFirst + i);
            }
            break;
        case TimelineDisplay::Menu::Paste:
            add(popup, cmd::kPaste);
            break;
    }
    // The window's actions take the states this place gives them.
    refreshCommandActions();
    // The hook can be unset, in which case it is skipped.
    if (context().refreshCommands) {
        context().refreshCommands();
    }
    // exec blocks until the menu closes. The submenus made by addMenu belong to popup and go with
    // it when it leaves scope.
    popup.exec(at);
}

void TimelineView::paste() {
    ProgramClipboard* clipboard = context().clipboard;
    // Only a keyframe list is pasted; anything else on the clipboard is ignored.
    if (clipboard == nullptr || !clipboard->holds(ItemList::Kind::Keyframes)) {
        return;
    }
    const auto list = clipboard->content();
    // KeyEdits calls back with a message id when it needs the user's agreement, and the callback's
    // result says whether to go on.
    KeyEdits::paste(context().document, m_state->scene(), *list, [this](int message) {
        // With no message dialog, the answer is always to go on.
        if (!context().dialogs.message) {
            return true;
        }
        // The word carries the message id with OK and Cancel added, and only an OK answer goes on.
        const std::uint32_t word = static_cast<std::uint32_t>(message) | kOkCancel;
        return context().dialogs.message(word, 0, strings::find(message)) == MessageWord::kOk;
    });
}

std::optional<CommandState> TimelineView::commandState(int id) const {
    // While locked, every edit is disabled but the view commands stay enabled.
    const bool idle = !m_state->locked;
    const auto& place = m_display->menuPlace();
    const auto enabled = [](bool on) { return CommandState{on, false}; };
    switch (id) {
        case cmd::kCut:
        case cmd::kCopy:
        case cmd::kDeleteKeys:
            return enabled(idle && anySelected());
        case cmd::kPaste:
            return enabled(idle && context().clipboard != nullptr &&
                           context().clipboard->holds(ItemList::Kind::Keyframes));
        case cmd::kKeyModeFirst:
        case cmd::kKeyModeFirst + 1:
        case cmd::kKeyModeFirst + 2: {
            // No row was recorded where the menu opened, so there is no segment to set.
            if (!idle || place.row < 0) {
                return enabled(false);
            }
            // The segment's present mode is ticked and offered no more.
            std::set<InterpolationMode> modes;
            // A group row collects the modes of all its members' segments at the menu's time. A
            // value with no segment there adds nothing.
            for (const int p : m_state->rows.parameters(place.row)) {
                if (const auto mode = TimelineKeys::segmentMode(m_state->scene(), p, place.time)) {
                    modes.insert(*mode);
                }
            }
            // The mode is the id's offset plus one, the same mapping runCommand uses.
            const auto mode = static_cast<InterpolationMode>(id - cmd::kKeyModeFirst + 1);
            // A command is ticked and disabled only when every segment found has its mode. Mixed
            // modes, or no segments at all, leave all three enabled and unticked.
            const bool current = modes.size() == 1 && *modes.begin() == mode;
            return CommandState{!current, current};
        }
        case cmd::kCursorToMouse:
            return enabled(idle);
        case cmd::kDeleteMarker:
        case cmd::kMoveToMarker:
            return enabled(idle && place.marker >= 0);
        case cmd::kTimelineCentre:
        case cmd::kTimelineFit:
        case cmd::kTimelineZoomIn:
        case cmd::kTimelineZoomOut:
            // The view commands stay enabled even while locked.
            return enabled(true);
        default:
            // Other ids are left for other handlers to judge.
            return std::nullopt;
    }
}

bool TimelineView::runCommand(int id) {
    Scene& scene = m_state->scene();
    ProjectDocument& document = context().document;
    const auto& place = m_display->menuPlace();
    switch (id) {
        case cmd::kCut:
            // The keys are cut through the document even when there is no clipboard to take the
            // list.
            if (auto list = KeyEdits::cutSelected(document, scene); list && context().clipboard) {
                context().clipboard->set(std::move(list));
            }
            // true marks the id as handled here, whether or not anything changed.
            return true;
        case cmd::kCopy:
            if (auto list = KeyEdits::copySelected(scene); list && context().clipboard) {
                context().clipboard->set(std::move(list));
            }
            return true;
        case cmd::kPaste:
            paste();
            return true;
        case cmd::kDeleteKeys:
            KeyEdits::deleteSelected(document, scene);
            return true;
        case cmd::kKeyModeFirst:
        case cmd::kKeyModeFirst + 1:
        case cmd::kKeyModeFirst + 2:
            if (place.row >= 0) {
                KeyEdits::setModeAt(document, scene, m_state->rows.parameters(place.row),
                                    place.time,
                                    static_cast<InterpolationMode>(id - cmd::kKeyModeFirst + 1));
            }
            return true;
        case cmd::kCursorToMouse:
            // The menu place's time is already a fraction of the span, as the cursor is.
            scene.setCursor(place.time);
            return true;
        case cmd::kDeleteMarker:
            ProjectEdits::deleteMarker(document, place.marker);
            return true;
        case cmd::kMoveToMarker: {
            const ProjectContext& projectContext = document.context();
            Marker marker;
            // The marker is looked up in the edited object's scope; if it is not found, the cursor
            // stays where it is.
            if (projectContext.markers().get(projectContext.markerScope(m_state->objectId()),
                                             place.marker, marker)) {
                // Dividing the marker's time by the axis length gives the cursor fraction: 300 of
                // 1200 is 0.25.
                scene.setCursor(static_cast<float>(static_cast<double>(marker.time) /
                                                   static_cast<double>(m_state->axis.length())));
            }
            return true;
        }
        case cmd::kTimelineCentre:
            // Centring leaves fit mode first, since fit keeps the whole span in view.
            setScaleToFit(false);
            m_state->axis.window().centreOn(scene.cursor() * m_state->axis.totalFrames());
            m_bar->update();
            m_display->update();
            return true;
        case cmd::kTimelineFit:
            setScaleToFit(true);
            return true;
        case cmd::kTimelineZoomIn:
        case cmd::kTimelineZoomOut:
            zoom(id == cmd::kTimelineZoomIn);
            return true;
        default:
            // Ids this view does not handle return false.
            return false;
    }
}

}  // namespace pm::ui
