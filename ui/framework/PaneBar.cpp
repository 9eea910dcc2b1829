/*
 * Builds a dock widget whose own caption row holds a label and properties, help and close buttons,
 * and whose allowed areas, features and floating state come from a DockingOptions value.
 * setOptions stores the value and applyOptions turns it into Qt areas and features, moving a
 * docked bar to a permitted side when its current one is no longer allowed. editProperties runs a
 * modal dialog whose Docking page edits a DockingPageState copy, and only OK passes the result
 * back through setOptions. A right press on the caption opens the same dialog, and a left press on
 * a docked bar emits captionPressed.
 */
#include "ui/framework/PaneBar.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/framework/Icons.h"

namespace pm::ui {

namespace {

// The icon is 4 pixels under the style's small-icon size (a size of 16 gives 12), so it fits the
// thin caption row.
QToolButton* captionButton(QWidget* parent, const char* icon, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setIcon(programIcon(icon));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // Clicking the button leaves keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    const int side = parent->style()->pixelMetric(QStyle::PM_SmallIconSize);
    b->setIconSize(QSize(side - 4, side - 4));
    return b;
}

// The Docking page: its boxes follow DockingPageState, which keeps the rules.
class DockingPage : public QWidget {
public:
    // Every click goes through a DockingPageState setter and then show() rewrites all boxes, so a
    // box whose check or enabled state the state's rules change follows at once.
    explicit DockingPage(const DockingOptions& options, QWidget* parent)
        : QWidget(parent), m_state(options) {
        auto* layout = new QVBoxLayout(this);
        m_floating = box(tr("Force Floating"), tr("The pane always floats in a window of its own"));
        m_docked = box(tr("Force Docked"), tr("The pane always stays docked in the main window"));
        m_close = box(tr("Show Close Button"), tr("Shows the button that closes the pane"));
        layout->addWidget(m_floating);
        layout->addWidget(m_docked);
        layout->addWidget(m_close);
        auto* group = new QGroupBox(tr("Docking Positions"), this);
        auto* sides = new QHBoxLayout(group);
        // This order must match `on[]` in show(), which pairs values with m_sides by position:
        // right, left, bottom, top.
        const std::pair<DockingOptions::Flag, QString> names[] = {
            {DockingOptions::kRight, tr("Right")},
            {DockingOptions::kLeft, tr("Left")},
            {DockingOptions::kBottom, tr("Bottom")},
            {DockingOptions::kTop, tr("Top")},
        };
        for (const auto& [flag, name] : names) {
            QCheckBox* side = box(name, tr("The pane may dock at this side"));
            sides->addWidget(side);
            m_sides.emplace_back(flag, side);
            connect(side, &QCheckBox::clicked, this, [this, flag](bool on) {
                m_state.setSide(flag, on);
                show(m_state);
            });
        }
        layout->addWidget(group);
        connect(m_floating, &QCheckBox::clicked, this, [this](bool on) {
            m_state.setForceFloating(on);
            show(m_state);
        });
        connect(m_docked, &QCheckBox::clicked, this, [this](bool on) {
            m_state.setForceDocked(on);
            show(m_state);
        });
        connect(m_close, &QCheckBox::clicked, this, [this](bool on) { m_state.setShowClose(on); });
        show(m_state);
    }
    const DockingOptions& options() const { return m_state.options(); }

private:
    QCheckBox* box(const QString& text, const QString& tip) {
        auto* b = new QCheckBox(text, this);
        b->setToolTip(tip);
        return b;
    }
    // Checked states come from the options and enabled states from the state's rules; running it
    // after each click keeps both in step with m_state.
    void show(const DockingPageState& s) {
        const DockingOptions& o = s.options();
        m_floating->setChecked(o.forceFloating);
        m_floating->setEnabled(s.forceFloatingEnabled());
        m_docked->setChecked(o.forceDocked);
        m_docked->setEnabled(s.forceDockedEnabled());
        m_close->setChecked(o.showClose);
        const bool on[] = {o.right, o.left, o.bottom, o.top};
        for (std::size_t i = 0; i < m_sides.size(); ++i) {
            m_sides[i].second->setChecked(on[i]);
            m_sides[i].second->setEnabled(s.sideEnabled(m_sides[i].first));
        }
    }

    // The bar's own options change only when OK passes options() to setOptions.
    DockingPageState m_state;
    QCheckBox* m_floating = nullptr;
    QCheckBox* m_docked = nullptr;
    QCheckBox* m_close = nullptr;
    std::vector<std::pair<DockingOptions::Flag, QCheckBox*>> m_sides;
};

}  // namespace

PaneBar::PaneBar(int id, const QString& caption, QWidget* parent)
    : QDockWidget(caption, parent), m_id(id) {
    m_title = new QWidget(this);
    auto* row = new QHBoxLayout(m_title);
    row->setContentsMargins(4, 1, 1, 1);
    row->setSpacing(0);
    auto* label = new QLabel(caption, m_title);
    row->addWidget(label, 1);
    QToolButton* properties = captionButton(m_title, "pane-properties", tr("Open Properties"));
    m_close = captionButton(m_title, "pane-close", tr("Close Window"));
    QToolButton* help = captionButton(m_title, "pane-help", tr("Displays help"));
    row->addWidget(properties);
    row->addWidget(help);
    row->addWidget(m_close);
    setTitleBarWidget(m_title);
    // Mouse presses on both the caption row and its label go through eventFilter().
    m_title->installEventFilter(this);
    label->installEventFilter(this);
    connect(properties, &QToolButton::clicked, this, &PaneBar::editProperties);
    connect(m_close, &QToolButton::clicked, this, &QDockWidget::close);
    connect(help, &QToolButton::clicked, this, [this] { emit helpRequested(m_id); });
    connect(this, &QDockWidget::windowTitleChanged, label, &QLabel::setText);
    // A new bar's areas, features and close button already follow its default options.
    applyOptions();
}

void PaneBar::setOptions(const DockingOptions& options) {
    m_options = options;
    applyOptions();
}

// Example: right and left set, forceDocked set, showClose clear gives areas Right|Left, only the
// Movable feature, a hidden close button, and a floating bar docked back.
void PaneBar::applyOptions() {
    Qt::DockWidgetAreas areas;
    areas.setFlag(Qt::RightDockWidgetArea, m_options.right);
    areas.setFlag(Qt::LeftDockWidgetArea, m_options.left);
    areas.setFlag(Qt::BottomDockWidgetArea, m_options.bottom);
    areas.setFlag(Qt::TopDockWidgetArea, m_options.top);
    DockWidgetFeatures features = DockWidgetMovable;
    features.setFlag(DockWidgetClosable, m_options.showClose);
    features.setFlag(DockWidgetFloatable, !m_options.forceDocked);
    // A forced-floating bar is allowed no area, so it cannot be dropped onto the window.
    setAllowedAreas(m_options.forceFloating ? Qt::NoDockWidgetArea : areas);
    setFeatures(features);
    m_close->setVisible(m_options.showClose);
    // When neither flag is set, the bar keeps its current floating state.
    if (m_options.forceFloating && !isFloating()) {
        setFloating(true);
    } else if (m_options.forceDocked && isFloating()) {
        setFloating(false);
    }
    // A bar at a side it may no longer use goes to the first side it may.
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    // Only a docked bar inside a QMainWindow is moved, by addDockWidget to the first allowed side;
    // with no side allowed the loop finds none and the bar stays.
    if (frame != nullptr && !isFloating() && !isAreaAllowed(frame->dockWidgetArea(this))) {
        for (const Qt::DockWidgetArea area : {Qt::RightDockWidgetArea, Qt::LeftDockWidgetArea,
                                              Qt::BottomDockWidgetArea, Qt::TopDockWidgetArea}) {
            if (isAreaAllowed(area)) {
                frame->addDockWidget(area, this);
                break;
            }
        }
    }
}

// The page starts from the current options; Cancel leaves the bar unchanged.
void PaneBar::editProperties() {
    QDialog sheet(this);
    sheet.setWindowTitle(tr("%1 Properties").arg(windowTitle()));
    auto* layout = new QVBoxLayout(&sheet);
    auto* pages = new QTabWidget(&sheet);
    auto* docking = new DockingPage(m_options, pages);
    pages->addTab(docking, tr("Docking"));
    layout->addWidget(pages);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &sheet);
    connect(buttons, &QDialogButtonBox::accepted, &sheet, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    layout->addWidget(buttons);
    if (sheet.exec() == QDialog::Accepted) {
        setOptions(docking->options());
    }
}

// A right press opens the properties and is consumed; a left press is passed on after any signal.
bool PaneBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton) {
            editProperties();
            return true;
        }
        // A floating bar's caption press emits nothing.
        if (press->button() == Qt::LeftButton && !isFloating()) {
            emit captionPressed();
        }
    }
    // Not taken: the bar still starts a drag from its caption.
    return QDockWidget::eventFilter(watched, event);
}

}  // namespace pm::ui
