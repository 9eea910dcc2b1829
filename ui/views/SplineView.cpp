/*
 * Shows a hint label when no scene is being edited, and otherwise a page for editing one
 * parameter's curve. That page holds the parameter list, the Time, Value, Angle and Length
 * switches, readouts, the canvas with its view bars, and the Fit and zoom buttons. The view owns
 * the SplineCurve and the GestureEdit that the canvas works through. Hub signals about the
 * project, the scene and the time display go to followEditMode, which picks the page and calls
 * follow to refresh the frame size and repaint. The switches are saved and loaded under the
 * Timeline subsection.
 */
#include "ui/views/SplineView.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <cmath>
#include <numbers>

#include "app/Preferences.h"
#include "core/MotionParameter.h"
#include "core/MotionTables.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "store/StoreKey.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/views/SplineCanvas.h"
#include "ui/views/ViewBar.h"

namespace pm::ui {

namespace {

constexpr char kSection[] = "Timeline";
// Keys and defaults run in the order of the Switches fields: time, value, angle, length.
constexpr const char* kSwitchKeys[] = {"EnableX", "EnableY", "EnableSlope", "EnableLength"};
constexpr bool kSwitchDefaults[] = {false, false, true, true};

}  // namespace

SplineView::SplineView(const QString& caption, ViewContext& context, QWidget* parent)
    : PaneView(caption, context, parent), m_edits(context.document) {
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_projectLine =
        new QLabel(tr("Edit a scene to shape the curves between its keyframes here."), this);
    m_projectLine->setAlignment(Qt::AlignCenter);
    m_projectLine->setWordWrap(true);
    m_projectLine->setForegroundRole(QPalette::PlaceholderText);
    m_stack->addWidget(m_projectLine);

    auto* body = new QWidget(this);
    auto* layout = new QHBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    // Left: the values, the switches and the readouts.
    auto* left = new QVBoxLayout;
    m_list = new QListWidget(body);
    const MotionTables& tables = context.document.context().tables();
    // One row per parameter, so a row index is the parameter number.
    for (int p = 0; p < kParameterCount; ++p) {
        const int group = tables.groupOf(p);
        m_list->addItem(
            QStringLiteral("%1: %2").arg(QString::fromStdString(tables.group(group).displayName),
                                         QString::fromStdString(tables.parameter(p).displayName)));
    }
    m_list->setCurrentRow(0);
    m_list->setMaximumWidth(160);
    left->addWidget(m_list, 1);
    auto* enable = new QGroupBox(tr("Enable"), body);
    auto* switches = new QGridLayout(enable);
    switches->setContentsMargins(4, 2, 4, 2);
    const QString names[] = {tr("Time"), tr("Value"), tr("Angle"), tr("Length")};
    // Time is a checkable push button and the others are check boxes, laid out two by two.
    for (int i = 0; i < 4; ++i) {
        QAbstractButton* button = nullptr;
        if (i == 0) {
            auto* push = new QPushButton(names[i], enable);
            push->setCheckable(true);
            button = push;
        } else {
            button = new QCheckBox(names[i], enable);
        }
        button->setChecked(kSwitchDefaults[i]);
        // Any toggle rebuilds all four switches from the buttons.
        connect(button, &QAbstractButton::toggled, this, [this] { followSwitches(); });
        switches->addWidget(button, i / 2, i % 2);
        m_switches[i] = button;
    }
    left->addWidget(enable);
    enable->setMaximumWidth(160);
    auto* readouts = new QHBoxLayout;
    m_time = new QLabel(body);
    m_value = new QLabel(body);
    readouts->addWidget(m_time);
    readouts->addWidget(m_value);
    left->addLayout(readouts);
    layout->addLayout(left);

    // Right: the curve with its view bars, Scale To Fit and the zoom buttons.
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    m_canvas = new SplineCanvas(*this, body);
    // The bars work on the curve's own windows, so scrolling one changes the mapping directly;
    // windowChanged only needs to repaint.
    m_verticalBar = new ViewBar(m_curve.vertical(), Qt::Vertical, body);
    top->addWidget(m_canvas, 1);
    top->addWidget(m_verticalBar);
    right->addLayout(top, 1);
    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    m_fit = new QToolButton(body);
    m_fit->setText(tr("Fit"));
    m_fit->setToolTip(tr("Scale To Fit: the whole curve in view"));
    m_fit->setCheckable(true);
    // Fit starts checked, but the whole view is set up only by setScaleToFit(true) at the end of
    // the constructor.
    m_fit->setChecked(true);
    m_fit->setFixedSize(30, 20);
    m_zoomIn = new QToolButton(body);
    m_zoomIn->setText("+");
    m_zoomIn->setFixedSize(20, 20);
    m_zoomOut = new QToolButton(body);
    m_zoomOut->setText("-");
    m_zoomOut->setFixedSize(20, 20);
    m_horizontalBar = new ViewBar(m_curve.horizontal(), Qt::Horizontal, body);
    bottom->addWidget(m_fit);
    bottom->addWidget(m_zoomIn);
    bottom->addWidget(m_zoomOut);
    bottom->addWidget(m_horizontalBar, 1);
    right->addLayout(bottom);
    layout->addLayout(right, 1);
    m_stack->addWidget(body);

    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        m_curve.setParameter(std::clamp(row, 0, kParameterCount - 1));
        m_canvas->update();
    });
    connect(m_fit, &QToolButton::toggled, this, [this](bool on) { setScaleToFit(on); });
    connect(m_zoomIn, &QToolButton::clicked, this, [this] { zoom(true); });
    connect(m_zoomOut, &QToolButton::clicked, this, [this] { zoom(false); });
    for (ViewBar* bar : {m_horizontalBar, m_verticalBar}) {
        connect(bar, &ViewBar::windowChanged, m_canvas, qOverload<>(&QWidget::update));
    }
    ChangeHubAdaptor& hub = changes();
    for (const auto signal :
         {&ChangeHubAdaptor::projectReplaced, &ChangeHubAdaptor::projectChanged,
          &ChangeHubAdaptor::sceneChanged, &ChangeHubAdaptor::currentSceneChanged,
          &ChangeHubAdaptor::timeDisplayChanged}) {
        connect(&hub, signal, this, &SplineView::followEditMode);
    }
    connect(&hub, &ChangeHubAdaptor::keysChanged, m_canvas,
            [this](unsigned) { m_canvas->update(); });
    // Repaints for the new cursor and moves the horizontal bar's cursor mark.
    connect(&hub, &ChangeHubAdaptor::viewCursorMoved, this, [this](float) {
        m_canvas->update();
        m_horizontalBar->setCursor(this->context().document.context().project().current().cursor());
    });
    // m_locked is checked by the canvas on press and double click, so no edit starts while playing
    // or busy.
    connect(&hub, &ChangeHubAdaptor::appStateChanged, this,
            [this](AppState state) { m_locked = isPlaying(state) || state == AppState::Busy; });
    m_curve.setParameter(0);
    setScaleToFit(true);
    followSwitches();
    followEditMode();
}

SplineView::~SplineView() = default;

bool SplineView::showsCurve() const {
    return m_stack->currentIndex() == 1;
}

void SplineView::followEditMode() {
    const bool scene = context().document.context().project().currentSceneId() >= 0;
    m_stack->setCurrentIndex(scene ? 1 : 0);
    follow();
}

// The frame in normalized time is one display frame over the scene length in ticks. A 2400-tick
// scene with 100-tick frames gives 1/24; a zero length falls back to 0.01.
void SplineView::follow() {
    const Project& project = context().document.context().project();
    if (project.currentSceneId() >= 0) {
        const double length = static_cast<double>(project.lengthOf(project.currentSceneId()));
        m_curve.setFrame(length > 0.0 ? context().displayFrameDuration() / length : 0.01);
    }
    m_horizontalBar->setCursor(project.current().cursor());
    m_horizontalBar->update();
    m_verticalBar->update();
    m_canvas->update();
}

bool SplineView::scaleToFit() const {
    return m_fit->isChecked();
}

// When the button disagrees, setChecked emits toggled, which calls back here with matching state
// and does the work once; returning avoids doing it twice. The bars are disabled while Fit holds
// the whole view.
void SplineView::setScaleToFit(bool on) {
    if (m_fit->isChecked() != on) {
        m_fit->setChecked(on);
        return;
    }
    if (on) {
        m_curve.horizontal().showAll();
        m_curve.vertical().showAll();
    }
    m_horizontalBar->setEnabled(!on);
    m_verticalBar->setEnabled(!on);
    follow();
}

// Zooming leaves Fit. Time zooms about the scene cursor, and the value axis about 0.5, the middle
// of the range.
void SplineView::zoom(bool in) {
    setScaleToFit(false);
    const double cursor = context().document.context().project().current().cursor();
    for (ViewWindow* window : {&m_curve.horizontal(), &m_curve.vertical()}) {
        const double centre = window == &m_curve.horizontal() ? cursor : 0.5;
        in ? window->zoomIn(centre) : window->zoomOut(centre);
    }
    follow();
}

void SplineView::followSwitches() {
    m_curve.setSwitches({m_switches[0]->isChecked(), m_switches[1]->isChecked(),
                         m_switches[2]->isChecked(), m_switches[3]->isChecked()});
}

// The angle parameters are shown in degrees, as their values are in radians.
double SplineView::displayValue(double value) const {
    const int p = m_curve.parameter();
    return p == CamAngleA || p == CamAngleB || p == Angle ? value * 180.0 / std::numbers::pi
                                                          : value;
}

QString SplineView::timeText() const {
    return m_time->text();
}

QString SplineView::valueText() const {
    return m_value->text();
}

// Normalized time times the scene length in ticks, rounded, plus the origin.
void SplineView::showReadouts(double time, double curveValue) {
    const Project& project = context().document.context().project();
    const auto ticks = static_cast<TickTime>(
        std::llround(time * static_cast<double>(project.lengthOf(project.currentSceneId()))));
    m_time->setText(QString::fromStdString(context().timeText(ticks + context().origin())));
    const Scene& scene = project.current();
    m_value->setText(QString::asprintf("%.2f", displayValue(m_curve.userValue(scene, curveValue))));
}

// Loading falls back to the defaults. Checking a button emits toggled only on a change, so
// followSwitches runs once more to cover loads that change nothing.
void SplineView::exchangePreferences(StoreKey& settings, bool save) {
    StoreKeyPtr node = Preferences::subsection(settings, kSection, save);
    for (int i = 0; i < 4; ++i) {
        if (save) {
            node->setInt(kSwitchKeys[i], m_switches[i]->isChecked() ? 1 : 0);
        } else {
            m_switches[i]->setChecked(node->getInt(kSwitchKeys[i], kSwitchDefaults[i] ? 1 : 0) !=
                                      0);
        }
    }
    followSwitches();
}

}  // namespace pm::ui
