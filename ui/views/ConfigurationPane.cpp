/*
 * Shows the current scene's motion values at its cursor on three tabbed pages, or a placeholder
 * line when no scene is current, and writes back into the scene what the user types, drags or
 * picks. Each row pairs a ConfigValues control with a spin field, an optional slider, a keyframe
 * button and sometimes a reset button. refresh copies values, ranges and key icons from the scene
 * with m_refreshing set, so the widgets' own signals do not write back. Edits go through m_edits:
 * setValues during a gesture, then finish to close it, so a drag becomes one edit.
 */
#include "ui/views/ConfigurationPane.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedLayout>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "app/KeyEdits.h"
#include "app/ProjectEdits.h"
#include "core/MotionParameter.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "core/Scene.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/Icons.h"
#include "ui/views/AngleControl.h"

namespace pm::ui {

namespace {

using KeyButton = ConfigurationPane::KeyButton;
using KeyCommand = ConfigurationPane::KeyCommand;

// The parameters one keyframe button covers. group marks the buttons of group rows, which span
// several parameters.
struct KeyButtonInfo {
    std::vector<int> parameters;
    bool group = false;
};

const KeyButtonInfo& infoOf(KeyButton button) {
    // Entries are indexed by the button's underlying value, so they have to stay in KeyButton's
    // order, with kKeyButtons entries.
    static const KeyButtonInfo infos[ConfigurationPane::kKeyButtons] = {
        {{PosX}, false},
        {{PosY}, false},
        {{PosX, PosY}, true},
        {{Scale}, false},
        {{OffX}, false},
        {{OffY}, false},
        {{OffX, OffY}, true},
        {{CamAngleA}, false},
        {{CamAngleB}, false},
        {{Angle}, false},
        {{CamAngleA, CamAngleB, Angle}, true},
        {{Angle}, false},
        {{CamDist}, false},
        {{Blur}, false},
    };
    return infos[static_cast<int>(button)];
}

std::vector<int> everyParameter() {
    // Every parameter id from 0 to kParameterCount - 1, used for the global previous and next key
    // moves.
    std::vector<int> all;
    for (int p = 0; p < kParameterCount; ++p) {
        all.push_back(p);
    }
    return all;
}

QString commandText(KeyCommand command) {
    // The & marks each menu entry's keyboard mnemonic.
    switch (command) {
        case KeyCommand::Add:
            return QObject::tr("&Add Keyframe");
        case KeyCommand::Delete:
            return QObject::tr("&Delete Keyframe");
        case KeyCommand::Previous:
            return QObject::tr("&Previous Keyframe");
        case KeyCommand::Next:
            return QObject::tr("&Next Keyframe");
        case KeyCommand::PreviousGlobal:
            return QObject::tr("Previous &Global Keyframe");
        case KeyCommand::NextGlobal:
            return QObject::tr("Next G&lobal Keyframe");
        case KeyCommand::Constant:
            return QObject::tr("&Constant");
        case KeyCommand::Linear:
            return QObject::tr("&Linear");
        case KeyCommand::Spline:
            return QObject::tr("&Spline");
    }
    return {};
}

// The icon state is cached in m_keyIcons, so refresh sets a button's icon again only when its key
// state flips.
constexpr int kIconOff = 1;
constexpr int kIconOn = 2;

// A field that takes a number past its range and brings it to the end, instead of refusing the
// key that took it there.
class ValueField : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;

    // The base check refuses a number outside the range. Here any text the locale reads as a
    // number counts as Intermediate instead, so typing 700 into a 0 to 640 field is kept until it
    // is corrected.
    QValidator::State validate(QString& text, int& pos) const override {
        const QValidator::State state = QDoubleSpinBox::validate(text, pos);
        if (state != QValidator::Invalid) {
            return state;
        }
        bool number = false;
        locale().toDouble(text.trimmed(), &number);
        return number ? QValidator::Intermediate : QValidator::Invalid;
    }

protected:
    // Enter ends the typing here: the window's Edit Scene must not take it.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Accepting the override lets Return reach the field as an ordinary key press
                // instead of firing a shortcut.
                event->accept();
                return true;
            }
        }
        return QDoubleSpinBox::event(event);
    }

public:
    // A number is clamped to the range, so 700 in a 0 to 640 field becomes 640. Other text gets
    // the base correction.
    void fixup(QString& text) const override {
        bool number = false;
        const double value = locale().toDouble(text.trimmed(), &number);
        if (number) {
            text = textFromValue(std::clamp(value, minimum(), maximum()));
            return;
        }
        QDoubleSpinBox::fixup(text);
    }
};

}  // namespace

ConfigurationPane::ConfigurationPane(const QString& caption, ViewContext& context, QWidget* parent)
    : PaneView(caption, context, parent),
      m_edits(context.document),
      m_stack(new QStackedLayout(this)),
      m_projectLine(new QLabel(this)),
      m_tabs(new QTabWidget(this)) {
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_projectLine->setText(tr("Edit a scene to see and type the values of its motion here."));
    m_projectLine->setAlignment(Qt::AlignCenter);
    m_projectLine->setWordWrap(true);
    m_projectLine->setForegroundRole(QPalette::PlaceholderText);
    m_tabs->setDocumentMode(true);
    // The pages are built before the first refresh, because refresh needs the rows in m_rows and
    // m_angles from the camera page.
    m_tabs->addTab(scrolled(makePositionPage()), tr("Position and Scale"));
    m_tabs->addTab(scrolled(makeCameraPage()), tr("Camera"));
    m_tabs->addTab(scrolled(makeFiltersPage()), tr("Filters"));
    // Stack index 0 is the placeholder line and index 1 the tabs; followEditMode picks between
    // them.
    m_stack->addWidget(m_projectLine);
    m_stack->addWidget(m_tabs);
    ChangeHubAdaptor& hub = changes();
    connect(&hub, &ChangeHubAdaptor::projectReplaced, this, &ConfigurationPane::followEditMode);
    connect(&hub, &ChangeHubAdaptor::currentSceneChanged, this, &ConfigurationPane::followEditMode);
    connect(&hub, &ChangeHubAdaptor::editModeChanged, this, &ConfigurationPane::followEditMode);
    // Any change to the scene, the project, the cursor or the keys refreshes the shown values.
    connect(&hub, &ChangeHubAdaptor::sceneChanged, this, [this] { refresh(); });
    connect(&hub, &ChangeHubAdaptor::projectChanged, this, [this] { refresh(); });
    connect(&hub, &ChangeHubAdaptor::viewCursorMoved, this, [this](float) { refresh(); });
    connect(&hub, &ChangeHubAdaptor::keysChanged, this, [this](unsigned) { refresh(); });
    // Playing or exporting holds the values still.
    connect(&hub, &ChangeHubAdaptor::appStateChanged, this, [this](AppState state) {
        // edit, setValuesNow, reset and the key menu all return early while m_locked is set, and
        // the disabled tabs take no input.
        m_locked = isPlaying(state) || state == AppState::Busy;
        m_tabs->setEnabled(!m_locked);
        if (!m_locked) {
            // On unlocking, refresh catches up with whatever changed while the pane was locked.
            refresh();
        }
    });
    bindScopedKeys();
    // Runs last, so the pane starts on the right page with current values.
    followEditMode();
}

ConfigurationPane::~ConfigurationPane() = default;

Scene* ConfigurationPane::scene() const {
    Project& project = context().document.context().project();
    // Returns null when the project has no current scene, that is, when its id is negative.
    return project.currentSceneId() >= 0 ? project.sceneById(project.currentSceneId()) : nullptr;
}

bool ConfigurationPane::showsPages() const {
    return m_stack->currentWidget() == m_tabs;
}

QScrollArea* ConfigurationPane::scrolled(QWidget* page) {
    auto* area = new QScrollArea(m_tabs);
    area->setWidget(page);
    // Resizable, so the page widens with the area and scrolls only when the area is smaller than
    // the page.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

QToolButton* ConfigurationPane::makeKeyButton(KeyButton key) {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setIcon(programIcon("keyframe-off"));
    button->setToolTip(
        tr("Keyframe: shows whether there is one at the cursor; click for its menu"));
    connect(button, &QToolButton::clicked, this, [this, key] { showKeyMenu(key); });
    // The button is registered by its index so that refresh and keyButton can reach it. Its icon
    // state starts off, matching the icon just set.
    m_keyButtons[static_cast<int>(key)] = button;
    m_keyIcons[static_cast<int>(key)] = kIconOff;
    return button;
}

QToolButton* ConfigurationPane::makeResetButton(Reset reset) {
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setText(tr("R"));
    button->setToolTip(tr("Resets the value at the cursor"));
    // this->reset names the member function, which the captured parameter, also called reset,
    // hides.
    connect(button, &QToolButton::clicked, this, [this, reset] { this->reset(reset); });
    return button;
}

void ConfigurationPane::addRow(QGridLayout* grid, int line, const QString& name,
                               ConfigControl control, bool withSlider, KeyButton key,
                               std::optional<Reset> reset) {
    Row row{control};
    grid->addWidget(new QLabel(name, this), line, 0);
    if (withSlider) {
        row.slider = new QSlider(Qt::Horizontal, this);
        row.slider->setMinimumWidth(80);
        grid->addWidget(row.slider, line, 1);
        // Slider positions count single steps of the field: with Scale's step of 0.01, position
        // 150 means 1.5. While the handle is held the edit stays open (final is false); keyboard
        // and page clicks finish at once.
        connect(row.slider, &QSlider::valueChanged, this, [this, control](int value) {
            if (m_refreshing) {
                return;
            }
            const QSlider* s = slider(control);
            const double step = field(control)->singleStep();
            edit(control, value * step, !s->isSliderDown());
        });
        connect(row.slider, &QSlider::sliderReleased, this, [this] {
            // Releasing the handle closes the drag's edit and refreshes the slider, which refresh
            // leaves alone while it is held.
            m_edits.finish();
            refresh();
        });
    }
    row.field = new ValueField(this);
    // Together with ValueField's fixup, this brings an out-of-range number to the nearer end of
    // the range.
    row.field->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    // Typing writes when it is done (Enter or leaving the field), the spin button at each step.
    row.field->setKeyboardTracking(false);
    row.field->setAccelerated(true);
    row.field->setMinimumWidth(80);
    grid->addWidget(row.field, line, 2);
    // Each value the field commits is a final edit. refresh's own setValue calls are skipped by
    // the m_refreshing check.
    connect(row.field, &QDoubleSpinBox::valueChanged, this, [this, control](double value) {
        if (!m_refreshing) {
            edit(control, value, true);
        }
    });
    grid->addWidget(makeKeyButton(key), line, 3);
    if (reset) {
        grid->addWidget(makeResetButton(*reset), line, 4);
    }
    // field and slider find rows in this list by their control.
    m_rows.push_back(row);
}

void ConfigurationPane::addGroupRow(QGridLayout* grid, int line, const QString& name, KeyButton key,
                                    Reset reset) {
    auto* label = new QLabel(name, this);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    // The bold name spans the label, slider and field columns. A group row has no value of its
    // own, only key and reset buttons.
    grid->addWidget(label, line, 0, 1, 3);
    grid->addWidget(makeKeyButton(key), line, 3);
    grid->addWidget(makeResetButton(reset), line, 4);
}

QWidget* ConfigurationPane::makePositionPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    addGroupRow(grid, 0, tr("Position"), KeyButton::Position, Reset::Position);
    addRow(grid, 1, tr("X"), ConfigControl::PosX, true, KeyButton::PosX, std::nullopt);
    addRow(grid, 2, tr("Y"), ConfigControl::PosY, true, KeyButton::PosY, std::nullopt);
    addRow(grid, 3, tr("Zoom"), ConfigControl::Scale, true, KeyButton::Scale, Reset::Scale);
    addGroupRow(grid, 4, tr("Anchor Point"), KeyButton::Anchor, Reset::Anchor);
    addRow(grid, 5, tr("X"), ConfigControl::OffX, true, KeyButton::OffX, std::nullopt);
    addRow(grid, 6, tr("Y"), ConfigControl::OffY, true, KeyButton::OffY, std::nullopt);
    // The columns are name, slider, field, key button and reset button. The empty stretch row
    // keeps the rows at the top, and column 1 takes the spare width.
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* ConfigurationPane::makeCameraPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_angles = new AngleControl(page);
    grid->addWidget(m_angles, 0, 0, 1, 5, Qt::AlignHCenter);
    connect(m_angles, &AngleControl::tiltChanged, this, [this](double x, double y, bool final) {
        Scene* s = scene();
        // Both tilts are written in one setValuesNow call, so a drag on the control moves them
        // together; final closes the edit.
        if (s == nullptr || m_locked) {
            return;
        }
        const ConfigValues values(*s);
        setValuesNow(
            {values.written(ConfigControl::AngleA, x), values.written(ConfigControl::AngleB, y)},
            final);
    });
    connect(m_angles, &AngleControl::rotationChanged, this,
            [this](double degrees, bool final) { edit(ConfigControl::AngleZ, degrees, final); });
    addGroupRow(grid, 1, tr("Camera Angles"), KeyButton::CameraAngles, Reset::CameraAngles);
    // The tilt and rotation rows have no slider; the angle control above does that job.
    addRow(grid, 2, tr("X Tilt"), ConfigControl::AngleA, false, KeyButton::AngleA, std::nullopt);
    addRow(grid, 3, tr("Y Tilt"), ConfigControl::AngleB, false, KeyButton::AngleB, std::nullopt);
    addRow(grid, 4, tr("Rotation"), ConfigControl::AngleZ, false, KeyButton::AngleZ, std::nullopt);
    addRow(grid, 5, tr("Full Turns"), ConfigControl::Turns, true, KeyButton::Turns, Reset::Turns);
    addRow(grid, 6, tr("Perspective"), ConfigControl::CamDist, true, KeyButton::CamDist,
           Reset::Perspective);
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

QWidget* ConfigurationPane::makeFiltersPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    addRow(grid, 0, tr("Blur"), ConfigControl::Blur, true, KeyButton::Blur, Reset::Blur);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    return page;
}

// A linear search by control that returns nullptr when no row matches.
QDoubleSpinBox* ConfigurationPane::field(ConfigControl control) const {
    for (const Row& row : m_rows) {
        if (row.control == control) {
            return row.field;
        }
    }
    return nullptr;
}

// Also returns nullptr for a row built without a slider.
QSlider* ConfigurationPane::slider(ConfigControl control) const {
    for (const Row& row : m_rows) {
        if (row.control == control) {
            return row.slider;
        }
    }
    return nullptr;
}

QToolButton* ConfigurationPane::keyButton(KeyButton button) const {
    return m_keyButtons[static_cast<int>(button)];
}

void ConfigurationPane::followEditMode() {
    const bool scene = this->scene() != nullptr;
    m_stack->setCurrentWidget(scene ? static_cast<QWidget*>(m_tabs) : m_projectLine);
    // Refresh runs even when the placeholder shows; it returns at once when there is no scene.
    refresh();
}

void ConfigurationPane::refresh() {
    Scene* s = scene();
    if (s == nullptr) {
        return;
    }
    const ConfigValues values(*s);
    // Set while the widgets are updated, so their valueChanged handlers do not write the values
    // back as edits.
    m_refreshing = true;
    for (const Row& row : m_rows) {
        const ControlRange r = values.range(row.control);
        const double shown = values.shown(row.control);
        // Decimals, step and range are set before the value, so setValue is clamped to the new
        // range and not the old one.
        row.field->setDecimals(r.decimals);
        row.field->setSingleStep(r.step);
        row.field->setRange(r.minimum, r.maximum);
        // A field being typed in keeps the typing.
        if (!row.field->hasFocus() || row.field->value() != shown) {
            if (!row.field->hasFocus()) {
                row.field->setValue(shown);
            }
        }
        // A held slider is left alone so that the refresh does not fight the drag.
        if (row.slider != nullptr && !row.slider->isSliderDown()) {
            // The slider's ends are the range counted in whole steps. The 1e-9 margin means a
            // quotient that comes out a hair under a whole number, as 2.99 / 0.01 might, still
            // gives 299.
            row.slider->setRange(static_cast<int>(std::ceil(r.minimum / r.step - 1e-9)),
                                 static_cast<int>(std::floor(r.maximum / r.step + 1e-9)));
            row.slider->setValue(static_cast<int>(std::lround(shown / r.step)));
        }
    }
    // Both tilts use the X tilt's maximum.
    m_angles->setMaxTilt(values.range(ConfigControl::AngleA).maximum);
    m_angles->setAngles(values.shown(ConfigControl::AngleA), values.shown(ConfigControl::AngleB),
                        values.shown(ConfigControl::AngleZ));
    for (int i = 0; i < kKeyButtons; ++i) {
        const int icon = onKey(static_cast<KeyButton>(i)) ? kIconOn : kIconOff;
        // The icon is set only when it changes.
        if (icon != m_keyIcons[i]) {
            m_keyIcons[i] = icon;
            m_keyButtons[i]->setIcon(programIcon(icon == kIconOn ? "keyframe" : "keyframe-off"));
        }
    }
    m_refreshing = false;
}

bool ConfigurationPane::onKey(KeyButton button) const {
    const Scene* s = scene();
    // True when some or all of the button's parameters have a key at the cursor.
    return s != nullptr &&
           KeyEdits::keysAt(*s, infoOf(button).parameters, s->cursor()) != KeyEdits::KeysAt::None;
}

ConfigurationPane::KeyMenu ConfigurationPane::keyMenu(KeyButton button) const {
    const Scene* s = scene();
    if (s == nullptr) {
        return KeyMenu::NotOnKey;
    }
    // All keys present at the cursor gives the on-key menu, some gives the mixed menu, and none
    // gives the off-key menu. With no scene, the menu is off-key.
    switch (KeyEdits::keysAt(*s, infoOf(button).parameters, s->cursor())) {
        case KeyEdits::KeysAt::All:
            return KeyMenu::OnKey;
        case KeyEdits::KeysAt::Some:
            return KeyMenu::MixKeys;
        case KeyEdits::KeysAt::None:
            break;
    }
    return KeyMenu::NotOnKey;
}

std::vector<KeyCommand> ConfigurationPane::keyCommands(KeyButton button) const {
    const std::vector<KeyCommand> moves{KeyCommand::Previous, KeyCommand::Next,
                                        KeyCommand::PreviousGlobal, KeyCommand::NextGlobal};
    std::vector<KeyCommand> commands;
    // On a key: Delete and the four moves. Off a key: Add, the moves and the three interpolation
    // modes. On mixed keys: Add, Delete and the moves.
    switch (keyMenu(button)) {
        case KeyMenu::OnKey:
            commands.push_back(KeyCommand::Delete);
            commands.insert(commands.end(), moves.begin(), moves.end());
            break;
        case KeyMenu::NotOnKey:
            commands.push_back(KeyCommand::Add);
            commands.insert(commands.end(), moves.begin(), moves.end());
            commands.insert(commands.end(),
                            {KeyCommand::Constant, KeyCommand::Linear, KeyCommand::Spline});
            break;
        case KeyMenu::MixKeys:
            commands = {KeyCommand::Add, KeyCommand::Delete};
            commands.insert(commands.end(), moves.begin(), moves.end());
            break;
    }
    return commands;
}

void ConfigurationPane::showKeyMenu(KeyButton button) {
    if (scene() == nullptr || m_locked) {
        return;
    }
    QMenu menu(this);
    for (const KeyCommand command : keyCommands(button)) {
        // Constant opens the group of interpolation modes, so a separator is put before it.
        if (command == KeyCommand::Constant) {
            menu.addSeparator();
        }
        menu.addAction(commandText(command), this,
                       [this, button, command] { runKeyCommand(button, command); });
    }
    QToolButton* at = keyButton(button);
    // exec blocks until the menu closes. The menu opens at the button's bottom-left corner.
    menu.exec(at->mapToGlobal(QPoint(0, at->height())));
}

void ConfigurationPane::runKeyCommand(KeyButton button, KeyCommand command) {
    Scene* s = scene();
    if (s == nullptr || m_locked) {
        return;
    }
    const std::vector<int>& parameters = infoOf(button).parameters;
    ProjectDocument& document = context().document;
    const auto moveTo = [s](std::optional<float> time) {
        // A move with no key beside the cursor leaves the cursor where it is.
        if (time) {
            s->setCursor(*time);
        }
    };
    switch (command) {
        case KeyCommand::Add: {
            std::vector<GestureEdit::KeyWrite> keys;
            for (const int p : parameters) {
                KeyframeDesc desc;
                // Add keys each parameter at its current evaluated value, so the motion keeps its
                // shape, and finish makes all the keys one edit.
                desc.value = s->evaluate(p, s->cursor());
                desc.mask = KF_VALUE;
                keys.push_back({p, s->cursor(), desc});
            }
            m_edits.writeKeys(*s, keys);
            m_edits.finish();
            break;
        }
        case KeyCommand::Delete:
            KeyEdits::deleteAtCursor(document, *s, parameters);
            break;
        case KeyCommand::Previous:
        case KeyCommand::Next:
            moveTo(KeyEdits::keyBeside(*s, parameters, s->cursor(), command == KeyCommand::Next));
            break;
        case KeyCommand::PreviousGlobal:
        case KeyCommand::NextGlobal:
            // Global moves look at every parameter, not only the button's.
            moveTo(KeyEdits::keyBeside(*s, everyParameter(), s->cursor(),
                                       command == KeyCommand::NextGlobal));
            break;
        case KeyCommand::Constant:
            KeyEdits::setModeAtCursor(document, *s, parameters, InterpolationMode::Constant);
            break;
        case KeyCommand::Linear:
            KeyEdits::setModeAtCursor(document, *s, parameters, InterpolationMode::Linear);
            break;
        case KeyCommand::Spline:
            KeyEdits::setModeAtCursor(document, *s, parameters, InterpolationMode::Spline);
            break;
    }
    // Refreshing here updates the key icons after moves and deletes as well as after writes.
    refresh();
}

void ConfigurationPane::reset(Reset what) {
    Scene* s = scene();
    if (s == nullptr || m_locked) {
        return;
    }
    ProjectDocument& document = context().document;
    switch (what) {
        case Reset::Position:
            // Position, Scale, Anchor and Blur reset their parameter group's keys through
            // ProjectEdits. The other cases write values at the cursor as one final edit.
            ProjectEdits::resetKeys(document, GroupPosition);
            break;
        case Reset::Scale:
            ProjectEdits::resetKeys(document, GroupScale);
            break;
        case Reset::Anchor:
            ProjectEdits::resetKeys(document, GroupAnchorPoint);
            break;
        case Reset::Blur:
            ProjectEdits::resetKeys(document, GroupFilters);
            break;
        case Reset::CameraAngles:
            setValuesNow({{CamAngleA, 0.0f}, {CamAngleB, 0.0f}, {Angle, 0.0f}}, true);
            break;
        case Reset::Turns:
            // Writing zero turns keeps the current rest, so the rotation within a turn survives.
            setValuesNow({ConfigValues(*s).written(ConfigControl::Turns, 0.0)}, true);
            break;
        case Reset::Perspective:
            // Perspective goes back to the default value of the camera distance track.
            setValuesNow({{CamDist, s->track(CamDist).defaultValue()}}, true);
            break;
    }
    refresh();
}

void ConfigurationPane::setValuesNow(std::initializer_list<GestureEdit::Value> values, bool final) {
    Scene* s = scene();
    if (s == nullptr || m_locked) {
        return;
    }
    m_edits.setValues(*s, values);
    // Without final the edit stays open, so later values in the same gesture join it.
    if (final) {
        m_edits.finish();
    }
}

void ConfigurationPane::edit(ConfigControl control, double reading, bool final) {
    Scene* s = scene();
    if (s == nullptr || m_locked) {
        return;
    }
    // values reads the scene live, so the shown call below sees what was just written.
    const ConfigValues values(*s);
    // Only a reading that says something else writes: leaving a field unchanged adds no key.
    if (std::abs(reading - values.shown(control)) > 1e-9) {
        m_edits.setValues(*s, {values.written(control, reading)});
    }
    if (final) {
        m_edits.finish();
    }
    // The field shows what was written, limited to the range.
    if (QDoubleSpinBox* f = field(control); f != nullptr && final) {
        // m_refreshing keeps this setValue from coming back through the field's valueChanged as
        // another edit.
        m_refreshing = true;
        f->setValue(values.shown(control));
        m_refreshing = false;
    }
    // refresh updates the other rows, the angle control and the key icons.
    refresh();
}

std::optional<CommandState> ConfigurationPane::commandState(int id) const {
    const Scene* s = scene();
    const bool idle = s != nullptr && !m_locked;
    if (id == cmd::kPreviousKey || id == cmd::kNextKey) {
        // The && keeps keyBeside from running without a scene. The command is enabled only when a
        // key of any parameter lies in that direction.
        return CommandState{
            idle && KeyEdits::keyBeside(*s, everyParameter(), s->cursor(), id == cmd::kNextKey),
            false};
    }
    // The three scroll ids that follow kConfigScrollFirst are enabled whenever the pages show.
    if (id >= cmd::kConfigScrollFirst && id < cmd::kConfigScrollFirst + 3) {
        return CommandState{showsPages(), false};
    }
    return std::nullopt;
}

bool ConfigurationPane::runCommand(int id) {
    if (id == cmd::kPreviousKey || id == cmd::kNextKey) {
        // The button does not matter here, because global moves use every parameter.
        runKeyCommand(KeyButton::PosX,
                      id == cmd::kNextKey ? KeyCommand::NextGlobal : KeyCommand::PreviousGlobal);
        return true;
    }
    if (id >= cmd::kConfigScrollFirst && id < cmd::kConfigScrollFirst + 3) {
        // Each tab page is the QScrollArea made by scrolled.
        auto* area = qobject_cast<QScrollArea*>(m_tabs->currentWidget());
        if (area == nullptr) {
            return false;
        }
        const QAbstractSlider::SliderAction actions[] = {QAbstractSlider::SliderSingleStepSub,
                                                         QAbstractSlider::SliderSingleStepAdd,
                                                         QAbstractSlider::SliderPageStepSub};
        // The ids map, in order, to a single step back, a single step forward and a page step back
        // on the horizontal scroll bar.
        area->horizontalScrollBar()->triggerAction(actions[id - cmd::kConfigScrollFirst]);
        return true;
    }
    return false;
}

}  // namespace pm::ui
