#pragma once

#include <array>
#include <optional>
#include <vector>

#include "ui/framework/PaneView.h"
#include "ui/views/ConfigValues.h"
#include "ui/views/GestureEdit.h"

class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QScrollArea;
class QSlider;
class QStackedLayout;
class QTabWidget;
class QToolButton;

namespace pm::ui {

class AngleControl;

// The "Configuration" pane: the edited scene's motion values at the cursor, to read and to type,
// on the pages "Position and Scale", "Camera" and "Filters". Each value has a field with a spin
// button (most a slider too) and a key button that tells whether it has a key at the cursor and
// opens its keyframe menu; the groups have a key button and a reset button. A change writes a key
// at the cursor as the workspace's tools do, one undo step a change (a slider's drag is one).
class ConfigurationPane : public PaneView {
    Q_OBJECT
public:
    ConfigurationPane(const QString& caption, ViewContext& context, QWidget* parent = nullptr);
    ~ConfigurationPane() override;

    // The key buttons: one a value, one a group.
    enum class KeyButton {
        PosX,
        PosY,
        Position,
        Scale,
        OffX,
        OffY,
        Anchor,
        AngleA,
        AngleB,
        AngleZ,
        CameraAngles,
        Turns,
        CamDist,
        Blur,
    };
    static constexpr int kKeyButtons = 14;
    enum class Reset { Position, Scale, Anchor, CameraAngles, Turns, Perspective, Blur };
    // What a key button's menu offers: on a key, not on a key, or a group partly on keys.
    enum class KeyMenu { OnKey, NotOnKey, MixKeys };
    enum class KeyCommand {
        Add,
        Delete,
        Previous,
        Next,
        PreviousGlobal,
        NextGlobal,
        Constant,
        Linear,
        Spline,
    };

    bool showsPages() const;
    QTabWidget& pages() const { return *m_tabs; }
    QDoubleSpinBox* field(ConfigControl control) const;
    QSlider* slider(ConfigControl control) const;
    AngleControl& angles() const { return *m_angles; }
    QToolButton* keyButton(KeyButton button) const;
    bool onKey(KeyButton button) const;
    KeyMenu keyMenu(KeyButton button) const;
    std::vector<KeyCommand> keyCommands(KeyButton button) const;
    // What a key button's menu item does.
    void runKeyCommand(KeyButton button, KeyCommand command);
    void reset(Reset what);
    // A reading of a control, as if typed or dragged (`final` ends the change).
    void edit(ConfigControl control, double reading, bool final = true);

    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;
    CommandScope commandScope() const override { return CommandScope::Configuration; }

private:
    struct Row {
        ConfigControl control;
        QSlider* slider = nullptr;
        QDoubleSpinBox* field = nullptr;
    };

    Scene* scene() const;
    QWidget* makePositionPage();
    QWidget* makeCameraPage();
    QWidget* makeFiltersPage();
    QScrollArea* scrolled(QWidget* page);
    // A value's row in a grid: its name, slider (when `withSlider`), field, key button and the
    // reset button when there is one.
    void addRow(QGridLayout* grid, int line, const QString& name, ConfigControl control,
                bool withSlider, KeyButton key, std::optional<Reset> reset);
    void addGroupRow(QGridLayout* grid, int line, const QString& name, KeyButton key, Reset reset);
    QToolButton* makeKeyButton(KeyButton key);
    QToolButton* makeResetButton(Reset reset);
    void showKeyMenu(KeyButton button);
    void refresh();
    void followEditMode();
    void setValuesNow(std::initializer_list<GestureEdit::Value> values, bool final);

    GestureEdit m_edits;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_projectLine = nullptr;
    QTabWidget* m_tabs = nullptr;
    AngleControl* m_angles = nullptr;
    std::vector<Row> m_rows;
    std::array<QToolButton*, kKeyButtons> m_keyButtons{};
    std::array<int, kKeyButtons> m_keyIcons{};
    bool m_refreshing = false;
    bool m_locked = false;
};

}  // namespace pm::ui
