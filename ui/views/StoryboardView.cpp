/*
 * Builds the storyboard pane: a strip of command buttons and a selection label above a splitter
 * holding the thumbnail area and the transition view, and relays the area's signals and the change
 * hub's notifications to them and to the document. Commands pass through commandState, which
 * enables most of them only while the area is unlocked and not editing a scene, and runCommand,
 * which repaints and refreshes the strip after each id it handles. The view also keeps the default
 * scene length, transition length and keyframe mode, exchanges them with the preferences, and
 * pushes the default transition into the project.
 */
#include "ui/views/StoryboardView.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSplitter>
#include <QToolButton>
#include <algorithm>

#include "app/AppRegistry.h"
#include "app/AppStates.h"
#include "app/Preferences.h"
#include "app/SceneEdits.h"
#include "app/SceneSelection.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "store/StoreKey.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/PreferenceSheet.h"
#include "ui/views/OverlapView.h"
#include "ui/views/StoryboardArea.h"

namespace pm::ui {

namespace {

constexpr int kStripHeight = 24;
constexpr int kGap = 8;
constexpr char kSection[] = "Storyboard";
// The page's longest default scene and transition: ten minutes.
constexpr TickTime kMaxDefaultTime = 600 * kTicksPerSecond;
constexpr TickTime kDefaultLength = 5 * kTicksPerSecond;
constexpr TickTime kDefaultOverlap = kTicksPerSecond;

// Factory times land on whole frames, so that new scenes start and end on them.
TickTime wholeFramesUp(TickTime time, TickTime frame) {
    // Rounds up to a whole number of frames: time 100 with frame 30 gives 120. A frame of zero or
    // less leaves the time as it is.
    return frame > 0 ? (time + frame - 1) / frame * frame : time;
}

}  // namespace

// The factory lengths depend on the display's frame duration; the defaults start from them until
// preferences are read.
StoryboardView::StoryboardView(const QString& caption, ViewContext& viewContext, QWidget* parent)
    : PaneView(caption, viewContext, parent),
      m_factoryLength(wholeFramesUp(kDefaultLength, viewContext.displayFrameDuration())),
      m_factoryOverlap(wholeFramesUp(kDefaultOverlap, viewContext.displayFrameDuration())),
      m_defaultLength(m_factoryLength),
      m_defaultOverlap(m_factoryOverlap) {
    ChangeHubAdaptor& changes = viewContext.changes;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 4, 0);
    strip->setSpacing(0);
    column->addLayout(strip);
    // The thumbnails, and beside them the transition made current.
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setHandleWidth(3);
    splitter->setChildrenCollapsible(true);
    m_area = new StoryboardArea(viewContext, splitter);
    m_overlap = new OverlapView(viewContext, splitter);
    // A compact screen starts with the smallest thumbnails (size index 3, 48 pixels) and no text
    // under them.
    if (viewContext.compactScreen) {
        m_area->setSizeIndex(3);
        m_area->setInfo(StoryboardArea::kInfoNone);
    }
    splitter->addWidget(m_area);
    splitter->addWidget(m_overlap);
    // The thumbnail area takes all extra width; the transition view keeps its size.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({600, 240});
    column->addWidget(splitter, 1);

    // The strip's ten slots: the buttons of the window's commands, with two gaps.
    for (const int id :
         {cmd::kInsertScene, cmd::kDeleteScene, 0, cmd::kSelectAllScenes, cmd::kClearSceneSelection,
          cmd::kInvertSceneSelection, 0, cmd::kCycleThumbnailSize, cmd::kCycleDisplayInfo,
          cmd::kScrollToPreviewed}) {
        // Zero marks one of the gaps.
        if (id == 0) {
            strip->addSpacing(kGap);
        } else {
            // The button must be stored first, since at() throws for an id not in the map.
            addButton(id);
            strip->addWidget(m_buttons.at(id));
        }
    }
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    strip->addWidget(m_label, 1);

    connect(m_area, &StoryboardArea::selectionChanged, this, &StoryboardView::refreshStrip);
    // Files dropped on the area are inserted only while Insert Scene is enabled, that is while the
    // area is unlocked and no scene is being edited.
    connect(m_area, &StoryboardArea::insertRequested, this,
            [this](int after, const std::vector<std::string>& files) {
                if (const auto state = commandState(cmd::kInsertScene); state && state->enabled) {
                    insertScenes(after, files);
                }
            });
    connect(m_area, &StoryboardArea::moveRequested, this, [this](int target) {
        // Taken by id before the move, so the same scenes can be selected again at their new
        // places.
        const std::vector<int> moving = context().selection.selectedIds();
        if (SceneEdits::moveScenes(context().document, moving, target)) {
            context().selection.selectIds(moving);
            refreshStrip();
        }
    });
    connect(m_area, &StoryboardArea::templatesDropped, this, &StoryboardView::dropTemplates);
    connect(m_area, &StoryboardArea::soundDropped, this, &StoryboardView::takeSound);
    connect(m_area, &StoryboardArea::othersDropped, this, &StoryboardView::tellNotTaken);
    connect(m_area, &StoryboardArea::overlapEditRequested, this, &StoryboardView::changeOverlap);
    connect(
        m_area, &StoryboardArea::menuRequested, this,
        [this](QPoint at, StoryboardLayout::Item item) { showMenu(at, static_cast<int>(item)); });
    // A new project rebuilds the area's items; the next connection hands it the current default
    // transition.
    connect(&changes, &ChangeHubAdaptor::projectReplaced, m_area, &StoryboardArea::projectReplaced);
    // Another project takes the transition new scenes get too.
    connect(&changes, &ChangeHubAdaptor::projectReplaced, this,
            [this] { context().document.context().project().setDefaultOverlap(m_defaultOverlap); });
    connect(&changes, &ChangeHubAdaptor::projectChanged, m_area, &StoryboardArea::projectChanged);
    // A change to one scene is handled as a change to the whole project.
    connect(&changes, &ChangeHubAdaptor::sceneChanged, m_area, &StoryboardArea::projectChanged);
    connect(&changes, &ChangeHubAdaptor::currentSceneChanged, m_area,
            &StoryboardArea::followCursor);
    connect(&changes, &ChangeHubAdaptor::viewCursorMoved, m_area,
            [this](float) { m_area->followCursor(); });
    connect(&changes, &ChangeHubAdaptor::timeDisplayChanged, m_area,
            [this] { m_area->viewport()->update(); });
    connect(&changes, &ChangeHubAdaptor::appStateChanged, this, [this](AppState state) {
        // Read before setLocked changes it, so that only the step from locked to Idle scrolls back
        // to the current scene.
        const bool unlocking = m_area->locked() && state == AppState::Idle;
        // Any state other than Idle locks the area; isPlaying tells it whether that state is
        // playback.
        m_area->setLocked(state != AppState::Idle, isPlaying(state));
        if (unlocking) {
            m_area->scrollToScene(m_area->current().index);
        }
    });
    // Any change through the hub refreshes the label and the enabled state of the strip's
    // commands.
    connect(&changes, &ChangeHubAdaptor::changed, this, &StoryboardView::refreshStrip);
    setFocusProxy(m_area);
    bindScopedKeys();
    refreshStrip();
}

StoryboardView::~StoryboardView() = default;

void StoryboardView::addButton(int id) {
    auto* button = new QToolButton(this);
    button->setDefaultAction(commandAction(id));
    button->setFixedSize(kStripHeight, kStripHeight);
    button->setIconSize(QSize(kStripHeight - 6, kStripHeight - 6));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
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
    refreshCommandActions();
}

std::optional<CommandState> StoryboardView::commandState(int id) const {
    // Editing needs the area unlocked and no scene open for editing; most commands below depend on
    // this.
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
        case cmd::kSceneProperties:
            // Properties need at most one scene selected, a current scene and a properties dialog
            // hook to call.
            return CommandState{editable && context().selection.selectedCount() <= 1 &&
                                    m_area->current().index >= 0 &&
                                    context().dialogs.sceneProperties != nullptr,
                                false};
        case cmd::kChangeSceneImage:
            return CommandState{editable && context().selection.selectedCount() <= 1 &&
                                    m_area->current().index >= 0,
                                false};
        case cmd::kInsertScene:
        case cmd::kChangeOverlapLength:
            return CommandState{editable, false};
        case cmd::kCopy:
            return CommandState{editable && context().selection.selectedCount() > 0, false};
        case cmd::kPaste: {
            // Scenes want the project edited; templates a selection to go onto.
            const auto list = clipboard();
            // Pasting scenes needs the project editable; pasting templates needs only an unlocked
            // area and a selection to receive them.
            const bool scenes = list && list->kind == ItemList::Kind::Scenes && editable;
            const bool templates = list && list->kind == ItemList::Kind::Templates &&
                                   !m_area->locked() && context().selection.selectedCount() > 0;
            return CommandState{scenes || templates, false};
        }
        case cmd::kChangeSceneLength:
        case cmd::kDeleteScene:
            // These act on the selected scenes, or on the current one when none is selected.
            return CommandState{editable && (context().selection.selectedCount() > 0 ||
                                             m_area->current().index >= 0),
                                false};
        default:
            // Ids this view does not handle get no state, so other handlers can answer for them.
            return std::nullopt;
    }
}

// Returns false, without repainting, for ids this view does not handle.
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
            // Wraps from size index 3 back to 0, that is from 48 pixels back to 128.
            m_area->setSizeIndex((m_area->sizeIndex() + 1) % 4);
            break;
        case cmd::kCycleDisplayInfo:
            // Cycles through the four kinds offered on the preference page: none, length, start
            // time and index.
            m_area->setInfo((m_area->info() + 1) % 4);
            break;
        case cmd::kScrollToPreviewed:
            m_area->scrollToPreviewed();
            break;
        case cmd::kInsertScene: {
            const int current = m_area->current().index;
            // With no current scene the new scenes go after the last one; sceneCount() - 1 is -1
            // in an empty project.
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
        case cmd::kSceneProperties: {
            const Project& project = context().document.context().project();
            // commandState enables this only with a current scene and a non-null sceneProperties
            // hook.
            context().dialogs.sceneProperties(project.idAt(m_area->current().index));
            break;
        }
        case cmd::kCopy:
            setClipboard(SceneEdits::copyList(context().document.context().project(),
                                              context().selection.selectedIds()));
            break;
        case cmd::kPaste:
            paste();
            break;
        default:
            return false;
    }
    m_area->viewport()->update();
    refreshStrip();
    return true;
}

void StoryboardView::exchangePreferences(StoreKey& settings, bool save) {
    // The same node is used to write and to read, chosen by `save`.
    StoreKeyPtr node = Preferences::subsection(settings, kSection, save);
    if (save) {
        node->setInt64("DefLength", m_defaultLength);
        node->setInt64("DefOverlap", m_defaultOverlap);
        node->setInt("DefKeymode", m_defaultKeyMode);
        return;
    }
    // Clamped to between zero and ten minutes, then handed to the project straight away.
    m_defaultOverlap =
        std::clamp<TickTime>(node->getInt64("DefOverlap", m_factoryOverlap), 0, kMaxDefaultTime);
    context().document.context().project().setDefaultOverlap(m_defaultOverlap);
    // Read with the factory values as defaults, so that an empty node (Restore Default Settings)
    // brings them back.
    m_defaultLength = std::clamp<TickTime>(node->getInt64("DefLength", m_factoryLength),
                                           kMinSceneLength, kMaxSceneLength);
    // Clamped to 0..2, one value for each of the three keyframe choices on the page.
    m_defaultKeyMode = std::clamp(node->getInt("DefKeymode", 0), 0, 2);
}

void StoryboardView::addPreferencePages(PreferenceSheet& sheet) {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // The spin boxes work in seconds; the values go back to ticks only when the page is applied.
    QDoubleSpinBox* length = preferenceNumber(page, 0.1, ticksToSeconds(kMaxDefaultTime), 0.1, 2,
                                              ticksToSeconds(m_defaultLength), tr(" s"));
    QDoubleSpinBox* overlap = preferenceNumber(page, 0.0, ticksToSeconds(kMaxDefaultTime), 0.1, 2,
                                               ticksToSeconds(m_defaultOverlap), tr(" s"));
    form->addRow(tr("Default scene length:"), length);
    form->addRow(tr("Default transition length:"), overlap);
    auto* keys = new QButtonGroup(page);
    auto* keyBox = new QVBoxLayout;
    const QString kinds[] = {tr("One Keyframe"), tr("Two Keyframes"), tr("Generic Motion")};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(kinds[i], page);
        button->setChecked(i == m_defaultKeyMode);
        keys->addButton(button, i);
        keyBox->addWidget(button);
    }
    form->addRow(tr("Keyframes of new scenes:"), keyBox);
    auto* size = new QComboBox(page);
    // The entries follow StoryboardLayout::kThumbnailSizes, so a combo index is a size index.
    size->addItems({"128", "96", "64", "48"});
    size->setCurrentIndex(m_area->sizeIndex());
    form->addRow(tr("Thumbnail size:"), size);
    auto* info = new QComboBox(page);
    info->addItems({tr("None"), tr("Length"), tr("Start Time"), tr("Index")});
    info->setCurrentIndex(m_area->info());
    form->addRow(tr("Under the thumbnails:"), info);
    // Runs when the sheet applies the page: the length is raised to at least kMinSceneLength, and
    // checkedId's -1 (no button checked) becomes key mode 0.
    sheet.addPage(page, tr("Storyboard"), [=, this] {
        m_defaultLength = std::max(secondsToTicks(length->value()), kMinSceneLength);
        m_defaultOverlap = secondsToTicks(overlap->value());
        m_defaultKeyMode = std::max(keys->checkedId(), 0);
        context().document.context().project().setDefaultOverlap(m_defaultOverlap);
        m_area->setSizeIndex(size->currentIndex());
        m_area->setInfo(info->currentIndex());
        refreshStrip();
    });
}

void StoryboardView::saveProfile(AppRegistry& registry, const std::string& section) const {
    // Only the thumbnail size and the info kind go in a profile; the default lengths live in the
    // preferences.
    registry.writeDword(section, "ThumbnailSize", static_cast<std::uint32_t>(m_area->sizeIndex()));
    registry.writeDword(section, "Display", static_cast<std::uint32_t>(m_area->info()));
}

void StoryboardView::loadProfile(const AppRegistry& registry, const std::string& section) {
    using Root = AppRegistry::Root;
    // A size index above the table starts again at the largest.
    if (const auto size = registry.readDword(Root::User, section, "ThumbnailSize")) {
        // An absent value leaves the current setting unchanged.
        m_area->setSizeIndex(static_cast<int>(*size));
    }
    if (const auto info = registry.readDword(Root::User, section, "Display")) {
        m_area->setInfo(static_cast<int>(*info));
    }
}

void StoryboardView::showMenu(QPoint at, int item) {
    using Item = StoryboardLayout::Item;
    // The scene's menu, the transition's, or the storyboard's (0: a separator).
    std::vector<int> ids;
    // `item` is a StoryboardLayout::Item passed through as an int.
    switch (static_cast<Item>(item)) {
        case Item::Scene:
            ids = {cmd::kEditScene,
                   cmd::kChangeSceneImage,
                   cmd::kChangeSceneLength,
                   0,
                   cmd::kInsertScene,
                   cmd::kDeleteScene,
                   0,
                   cmd::kSceneProperties};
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
        // Ids without an action are skipped, leaving the separators in place.
        if (QAction* action = commandAction(id)) {
            menu.addAction(action);
        }
    }
    // Refreshed just before opening, so each entry's enabled state matches the current selection
    // and lock.
    refreshCommandActions();
    // exec blocks until the menu closes; a chosen entry runs through its action.
    menu.exec(at);
}

}  // namespace pm::ui
