#include "ui/views/StoryboardView.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <algorithm>

#include "app/AppStates.h"
#include "app/Preferences.h"
#include "app/SceneEdits.h"
#include "app/SceneSelection.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "store/StoreKey.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/views/StoryboardArea.h"

namespace pm::ui {

namespace {

constexpr int kStripHeight = 24;
constexpr int kGap = 8;
constexpr char kSection[] = "Storyboard";

QString menuText(int id) {
    switch (id) {
        case cmd::kEditSceneItem:
            return QObject::tr("&Edit Scene");
        case cmd::kChangeSceneImage:
            return QObject::tr("Change &Image...");
        case cmd::kChangeSceneLength:
            return QObject::tr("Change &Length...");
        case cmd::kChangeOverlapLength:
            return QObject::tr("Change Transition &Length...");
        case cmd::kInsertScene:
            return QObject::tr("&Insert Scene...");
        case cmd::kDeleteScene:
            return QObject::tr("&Delete Scenes");
        case cmd::kCopy:
            return QObject::tr("&Copy");
        case cmd::kPaste:
            return QObject::tr("&Paste");
        case cmd::kSelectAllScenes:
            return QObject::tr("Select &All");
        case cmd::kClearSceneSelection:
            return QObject::tr("&Clear Selection");
        case cmd::kInvertSceneSelection:
            return QObject::tr("In&vert Selection");
        case cmd::kCycleThumbnailSize:
            return QObject::tr("Thumbnail &Size");
        case cmd::kCycleDisplayInfo:
            return QObject::tr("&Text Under Thumbnails");
        default:
            return {};
    }
}

}  // namespace

StoryboardView::StoryboardView(const QString& caption, ViewContext& viewContext, QWidget* parent)
    : PaneView(caption, viewContext, parent) {
    ChangeHubAdaptor& changes = viewContext.changes;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 4, 0);
    strip->setSpacing(0);
    column->addLayout(strip);
    m_area = new StoryboardArea(viewContext, this);
    column->addWidget(m_area, 1);

    const auto add = [&](int id, const QString& symbol, const QString& tip) {
        addButton(id, symbol, tip);
        strip->addWidget(m_buttons.at(id));
    };
    add(cmd::kInsertScene, "+", tr("Insert Scene (Insert)"));
    add(cmd::kDeleteScene, QString::fromUtf8("\u2212"), tr("Delete Scenes (Delete)"));
    strip->addSpacing(kGap);
    add(cmd::kSelectAllScenes, QString::fromUtf8("\u25a0"), tr("Select All (Ctrl+A)"));
    add(cmd::kClearSceneSelection, QString::fromUtf8("\u25a1"), tr("Clear Selection (Ctrl+D)"));
    add(cmd::kInvertSceneSelection, QString::fromUtf8("\u25e9"), tr("Invert Selection (Ctrl+I)"));
    strip->addSpacing(kGap);
    add(cmd::kCycleThumbnailSize, QString::fromUtf8("\u229e"), tr("Cycle Thumbnail Size"));
    add(cmd::kCycleDisplayInfo, "i", tr("Cycle Display"));
    add(cmd::kScrollToPreviewed, QString::fromUtf8("\u25ce"),
        tr("Scroll To Previewed Scene (Ctrl+R)"));
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    strip->addWidget(m_label, 1);

    connect(m_area, &StoryboardArea::selectionChanged, this, &StoryboardView::refreshStrip);
    connect(m_area, &StoryboardArea::commandRequested, this, [this](int id) {
        if (const auto state = commandState(id); state && state->enabled) {
            runCommand(id);
        }
    });
    connect(m_area, &StoryboardArea::insertRequested, this,
            [this](int after, const std::vector<std::string>& files) {
                if (const auto state = commandState(cmd::kInsertScene); state && state->enabled) {
                    insertScenes(after, files);
                }
            });
    connect(m_area, &StoryboardArea::moveRequested, this, [this](int target) {
        const std::vector<int> moving = context().selection.selectedIds();
        if (SceneEdits::moveScenes(context().document, moving, target)) {
            context().selection.selectIds(moving);
            refreshStrip();
        }
    });
    connect(m_area, &StoryboardArea::templatesDropped, this, &StoryboardView::applyTemplates);
    connect(m_area, &StoryboardArea::overlapEditRequested, this, &StoryboardView::changeOverlap);
    connect(
        m_area, &StoryboardArea::menuRequested, this,
        [this](QPoint at, StoryboardLayout::Item item) { showMenu(at, static_cast<int>(item)); });
    connect(&changes, &ChangeHubAdaptor::projectReplaced, m_area, &StoryboardArea::projectReplaced);
    connect(&changes, &ChangeHubAdaptor::projectChanged, m_area, &StoryboardArea::projectChanged);
    connect(&changes, &ChangeHubAdaptor::sceneChanged, m_area, &StoryboardArea::projectChanged);
    connect(&changes, &ChangeHubAdaptor::currentSceneChanged, m_area,
            &StoryboardArea::followCursor);
    connect(&changes, &ChangeHubAdaptor::viewCursorMoved, m_area,
            [this](float) { m_area->followCursor(); });
    connect(&changes, &ChangeHubAdaptor::timeDisplayChanged, m_area,
            [this] { m_area->viewport()->update(); });
    connect(&changes, &ChangeHubAdaptor::appStateChanged, this, [this](AppState state) {
        const bool unlocking = m_area->locked() && state == AppState::Idle;
        m_area->setLocked(state != AppState::Idle, isPlaying(state));
        if (unlocking) {
            m_area->scrollToScene(m_area->current().index);
        }
    });
    connect(&changes, &ChangeHubAdaptor::changed, this, &StoryboardView::refreshStrip);
    setFocusProxy(m_area);
    refreshStrip();
}

StoryboardView::~StoryboardView() = default;

void StoryboardView::addButton(int id, const QString& symbol, const QString& tip) {
    auto* button = new QToolButton(this);
    button->setText(symbol);
    button->setToolTip(tip);
    button->setFixedSize(kStripHeight, kStripHeight);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, id] { runCommand(id); });
    m_buttons.emplace(id, button);
}

QString StoryboardView::label() const {
    return m_label->text();
}

QToolButton* StoryboardView::button(int id) const {
    const auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void StoryboardView::refreshStrip() {
    m_label->setText(QString::fromStdString(context().selection.label()));
    for (const auto& [id, button] : m_buttons) {
        const auto state = commandState(id);
        button->setEnabled(state && state->enabled);
    }
}

std::optional<CommandState> StoryboardView::commandState(int id) const {
    const bool editable = !m_area->locked() && !m_area->editingScene();
    switch (id) {
        case cmd::kSelectAllScenes:
        case cmd::kClearSceneSelection:
        case cmd::kInvertSceneSelection:
        case cmd::kCycleThumbnailSize:
        case cmd::kCycleDisplayInfo:
            return CommandState{editable, false};
        case cmd::kScrollToPreviewed:
            return CommandState{true, false};
        case cmd::kEditSceneItem:
        case cmd::kChangeSceneImage:
            return CommandState{
                editable && context().selection.selectedCount() <= 1 && m_area->current().index >= 0,
                false};
        case cmd::kInsertScene:
        case cmd::kChangeOverlapLength:
            return CommandState{editable, false};
        case cmd::kCopy:
            return CommandState{editable && context().selection.selectedCount() > 0, false};
        case cmd::kPaste:
            return CommandState{editable && !m_copied.empty(), false};
        case cmd::kChangeSceneLength:
        case cmd::kDeleteScene:
            return CommandState{
                editable && (context().selection.selectedCount() > 0 || m_area->current().index >= 0),
                false};
        default:
            return std::nullopt;
    }
}

bool StoryboardView::runCommand(int id) {
    SceneSelection& selection = context().selection;
    switch (id) {
        case cmd::kSelectAllScenes:
            selection.selectAll();
            break;
        case cmd::kClearSceneSelection:
            selection.clear();
            break;
        case cmd::kInvertSceneSelection:
            selection.invert();
            break;
        case cmd::kCycleThumbnailSize:
            m_area->setSizeIndex((m_area->sizeIndex() + 1) % 4);
            break;
        case cmd::kCycleDisplayInfo:
            m_area->setInfo((m_area->info() + 1) % 4);
            break;
        case cmd::kScrollToPreviewed:
            m_area->scrollToPreviewed();
            break;
        case cmd::kEditSceneItem:
            if (context().runCommand) {
                context().runCommand(cmd::kEditScene);
            }
            break;
        case cmd::kInsertScene: {
            const int current = m_area->current().index;
            insertScenes(current >= 0 ? current : context().selection.sceneCount() - 1, {});
            break;
        }
        case cmd::kDeleteScene:
            deleteScenes();
            break;
        case cmd::kChangeSceneLength:
            changeLengths();
            break;
        case cmd::kChangeOverlapLength:
            changeOverlaps();
            break;
        case cmd::kChangeSceneImage:
            changeImage();
            break;
        case cmd::kCopy:
            m_copied = context().selection.selectedIds();
            break;
        case cmd::kPaste:
            pasteScenes();
            break;
        default:
            return false;
    }
    m_area->viewport()->update();
    refreshStrip();
    return true;
}

void StoryboardView::exchangePreferences(StoreKey& settings, bool save) {
    StoreKeyPtr node = Preferences::subsection(settings, kSection, save);
    if (save) {
        node->setInt("ThumbnailSize", m_area->sizeIndex());
        node->setInt("Display", m_area->info());
        node->setInt64("DefLength", m_defaultLength);
        node->setInt("DefKeymode", m_defaultKeyMode);
        return;
    }
    // A size index above the table starts again at the largest.
    m_area->setSizeIndex(node->getInt("ThumbnailSize", m_area->sizeIndex()));
    m_area->setInfo(node->getInt("Display", m_area->info()));
    m_defaultLength = std::clamp<TickTime>(node->getInt64("DefLength", m_defaultLength),
                                           kMinSceneLength, kMaxSceneLength);
    m_defaultKeyMode = std::clamp(node->getInt("DefKeymode", m_defaultKeyMode), 0, 2);
}

void StoryboardView::showMenu(QPoint at, int item) {
    using Item = StoryboardLayout::Item;
    // The scene's menu, the transition's, or the storyboard's (0: a separator).
    std::vector<int> ids;
    switch (static_cast<Item>(item)) {
        case Item::Scene:
            ids = {cmd::kEditSceneItem, cmd::kChangeSceneImage, cmd::kChangeSceneLength, 0,
                   cmd::kInsertScene,   cmd::kDeleteScene};
            break;
        case Item::Overlap:
            ids = {cmd::kChangeOverlapLength};
            break;
        case Item::Nothing:
            ids = {
                cmd::kInsertScene,          0, cmd::kSelectAllScenes,    cmd::kClearSceneSelection,
                cmd::kInvertSceneSelection, 0, cmd::kCycleThumbnailSize, cmd::kCycleDisplayInfo};
            break;
    }
    QMenu menu(this);
    for (const int id : ids) {
        if (id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(menuText(id), this, [this, id] { runCommand(id); });
        const auto state = commandState(id);
        action->setEnabled(state && state->enabled);
    }
    menu.exec(at);
}

}  // namespace pm::ui
