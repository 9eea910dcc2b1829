/*
 * Switches the main window's centre between the workspace and the template library as the current
 * scene comes and goes, and answers the workspace's zoom and tool commands. The constructor stacks
 * both views, sends the workspace's point, zoom and prompt texts to the status panes, and follows
 * the change hub's edit-mode, project and scene signals. Preferences carry the rotation step and
 * the templates folder, and followTemplateFolder passes the folder on to the library. The registry
 * profile keeps the library's tree width and current folder.
 */
#include "ui/views/CViewMain.h"

#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <algorithm>

#include "app/AppRegistry.h"
#include "app/Preferences.h"
#include "core/Project.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "store/StoreKey.h"
#include "ui/framework/ChangeHubAdaptor.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/PreferenceSheet.h"
#include "ui/views/LibraryView.h"
#include "ui/views/WorkspaceView.h"

namespace pm::ui {

namespace {

// The status bar's panes the workspace fills.
constexpr int kPromptPane = 0;
constexpr int kPixelPane = 1;
constexpr int kZoomPane = 2;
// Shown the first time a tool that edits the motion is chosen.
constexpr int kToolsGuide = 505;
// This preference subsection holds only the rotation step. The template folder is written to the
// parent settings key instead.
constexpr const char* kToolsSection = "Tools";
constexpr double kDefaultDegree = 5.0;
// The "{CFG}" and "{CMN}" prefixes are stored as they stand and only go through expandPath in
// followTemplateFolder.
constexpr const char* kDefaultTemplateFolder = "{CFG}/Templates";
// The templates that come with the program, copied into a library the first time it is made.
constexpr const char* kShippedTemplates = "{CMN}/Templates";
// The longest folder name the setting keeps.
constexpr std::size_t kLongestFolder = 260;

// The tool commands, in command order.
constexpr ToolId kTools[] = {ToolId::Pan,        ToolId::Magnifier, ToolId::ScaleMove,
                             ToolId::RotateMove, ToolId::Camera,    ToolId::Path,
                             ToolId::AnchorPoint};
// Tool command ids run one after another from cmd::kToolFirst, one per entry, so the order of
// kTools decides which tool each id selects.
constexpr int kToolCount = static_cast<int>(std::size(kTools));

// Maps a command id to its tool, or to nullopt for ids outside the block. For example, kToolFirst
// + 2 gives ScaleMove and kToolFirst + 7 gives nothing.
std::optional<ToolId> toolOf(int command) {
    const int i = command - cmd::kToolFirst;
    return i >= 0 && i < kToolCount ? std::optional<ToolId>(kTools[i]) : std::nullopt;
}

}  // namespace

CViewMain::CViewMain(const QString& caption, ViewContext& context, QWidget* parent)
    : PaneView(caption, context, parent),
      m_stack(new QStackedLayout(this)),
      m_workspace(new WorkspaceView(context, this)),
      m_library(new LibraryView(context, this)) {
    setBackgroundRole(QPalette::Dark);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The library is added first, so it is the stack's current widget until followEditMode runs.
    m_stack->addWidget(m_library);
    m_stack->addWidget(m_workspace);
    // Status text is dropped when the context has no showStatus callback.
    const auto status = [this](int pane, const QString& text) {
        if (this->context().showStatus) {
            this->context().showStatus(pane, text.toStdString());
        }
    };
    connect(m_workspace, &WorkspaceView::pointChanged, this,
            [status](const QString& text) { status(kPixelPane, text); });
    connect(m_workspace, &WorkspaceView::zoomChanged, this,
            [status](const QString& text) { status(kZoomPane, text); });
    connect(m_workspace, &WorkspaceView::statusTextChanged, this,
            [status](const QString& text) { status(kPromptPane, text); });
    // All three signals re-run followEditMode, because replacing the project or switching scenes
    // can change whether a scene is current.
    connect(&changes(), &ChangeHubAdaptor::editModeChanged, this, &CViewMain::followEditMode);
    connect(&changes(), &ChangeHubAdaptor::projectReplaced, this, &CViewMain::followEditMode);
    connect(&changes(), &ChangeHubAdaptor::currentSceneChanged, this, &CViewMain::followEditMode);
    // Called once here so the first widget shown matches the project as it is at construction.
    followEditMode();
}

bool CViewMain::showsWorkspace() const {
    return m_stack->currentWidget() == m_workspace;
}

void CViewMain::followEditMode() {
    // The edit mode follows the current scene.
    const bool scene = context().document.context().project().currentSceneId() >= 0;
    // A current scene id of zero or more selects the workspace. A negative id means no scene, so
    // the library shows.
    m_stack->setCurrentWidget(scene ? static_cast<QWidget*>(m_workspace) : m_library);
    // Focus given to this view is passed to the workspace only while the workspace shows. With the
    // library up, the proxy is cleared.
    setFocusProxy(scene ? m_workspace : nullptr);
}

std::optional<CommandState> CViewMain::commandState(int id) const {
    if (const auto tool = toolOf(id)) {
        // Tool commands are enabled only while the workspace shows, and checked when they name the
        // workspace's current tool.
        return CommandState{showsWorkspace(), m_workspace->tool() == *tool};
    }
    switch (id) {
        case cmd::kZoomIn:
            // The zoom commands also need the work area to allow another step in that direction.
            // None of these commands is ever checked.
            return CommandState{showsWorkspace() && m_workspace->workArea().canZoomIn(), false};
        case cmd::kZoomOut:
            return CommandState{showsWorkspace() && m_workspace->workArea().canZoomOut(), false};
        case cmd::kFitToWindow:
        case cmd::kActualPixels:
        case cmd::kCentre:
            // These three commands need a picture in the work area.
            return CommandState{showsWorkspace() && m_workspace->workArea().hasPicture(), false};
        // Ids not handled here give nullopt, so the command state is left to other panes.
        default:
            return std::nullopt;
    }
}

bool CViewMain::runCommand(int id) {
    if (const auto tool = toolOf(id)) {
        m_workspace->setTool(*tool);
        // Choosing any tool other than Pan or Magnifier asks for guide kToolsGuide, if the context
        // offers showGuide.
        if (*tool != ToolId::Pan && *tool != ToolId::Magnifier && context().showGuide) {
            context().showGuide(kToolsGuide);
        }
        return true;
    }
    switch (id) {
        case cmd::kZoomIn:
            m_workspace->zoomIn();
            return true;
        case cmd::kZoomOut:
            m_workspace->zoomOut();
            return true;
        case cmd::kFitToWindow:
            m_workspace->fitToWindow();
            return true;
        case cmd::kActualPixels:
            m_workspace->actualPixels();
            return true;
        case cmd::kCentre:
            m_workspace->centre();
            return true;
        // False means the id was not one of this view's commands.
        default:
            return false;
    }
}

void CViewMain::exchangePreferences(StoreKey& settings, bool save) {
    StoreKeyPtr node = Preferences::subsection(settings, kToolsSection, save);
    if (save) {
        // Saving writes the current step and the folder as stored (not expanded), then returns
        // before the loading path.
        node->setDouble("Degree", m_workspace->degreeStepDegrees());
        settings.setString("TemplateDir", m_templateFolder);
        return;
    }
    const double degree = node->getDouble("Degree", kDefaultDegree);
    // A stored step outside 1 to 90 degrees, such as 0 or 120, falls back to the default of 5.
    m_workspace->setDegreeStep(degree >= 1.0 && degree <= 90.0 ? degree : kDefaultDegree);
    // The zeroed buffer of kLongestFolder + 1 bytes leaves room for the terminating zero after a
    // folder name of the longest allowed length.
    char folder[kLongestFolder + 1] = {};
    settings.getString("TemplateDir", folder, sizeof folder, kDefaultTemplateFolder);
    // An empty stored string also falls back to the default folder.
    m_templateFolder = folder[0] != '\0' ? folder : kDefaultTemplateFolder;
    // Only loading points the library at the folder; saving does not.
    followTemplateFolder();
}

void CViewMain::followTemplateFolder() {
    const auto expand = [this](const std::string& path) {
        // Without an expandPath callback, the paths reach the library unexpanded.
        return context().expandPath ? context().expandPath(path) : path;
    };
    // The library is given both the user's folder and the shipped templates folder.
    m_library->setRoot(expand(m_templateFolder), expand(kShippedTemplates));
}

void CViewMain::saveProfile(AppRegistry& registry, const std::string& section) const {
    // Both profile values sit under a BrowserTemplate subkey of the given section, joined with a
    // backslash.
    const std::string browser = section + "\\BrowserTemplate";
    registry.writeDword(browser, "TreeWidth", static_cast<std::uint32_t>(m_library->treeWidth()));
    registry.writeString(browser, "CurrentDir", m_library->folder().string());
}

void CViewMain::loadProfile(const AppRegistry& registry, const std::string& section) {
    const std::string browser = section + "\\BrowserTemplate";
    // Each value is applied only when the registry read returns one, so a missing key leaves the
    // library as it is.
    if (const auto width = registry.readDword(AppRegistry::Root::User, browser, "TreeWidth")) {
        m_library->setTreeWidth(static_cast<int>(*width));
    }
    if (const auto folder = registry.readString(AppRegistry::Root::User, browser, "CurrentDir")) {
        m_library->showFolder(*folder);
    }
}

void CViewMain::addPreferencePages(PreferenceSheet& sheet) {
    auto* tools = new QWidget;
    auto* toolsForm = new QFormLayout(tools);
    // Its bounds, 1.0 and 90.0, match the range exchangePreferences accepts on load.
    QDoubleSpinBox* degree = preferenceNumber(tools, 1.0, 90.0, 1.0, 1,
                                              m_workspace->degreeStepDegrees(), tr(" degrees"));
    toolsForm->addRow(tr("Rotation step with Shift:"), degree);
    // The callback given to addPage copies the spin box's value into the workspace's degree step.
    sheet.addPage(tools, tr("Tools"),
                  [this, degree] { m_workspace->setDegreeStep(degree->value()); });

    auto* folders = new QWidget;
    auto* foldersForm = new QFormLayout(folders);
    auto* row = new QHBoxLayout;
    auto* folder = new QLineEdit(QString::fromStdString(m_templateFolder), folders);
    // The field takes no more characters than the settings buffer reads back in
    // exchangePreferences.
    folder->setMaxLength(static_cast<int>(kLongestFolder));
    auto* browse = new QPushButton(tr("..."), folders);
    browse->setFixedWidth(32);
    row->addWidget(folder);
    row->addWidget(browse);
    foldersForm->addRow(tr("Motion templates:"), row);
    connect(browse, &QPushButton::clicked, folders, [folders, folder] {
        const QString chosen = QFileDialog::getExistingDirectory(
            folders, tr("Motion Templates Folder"), folder->text());
        // A cancelled folder dialog returns an empty string, which leaves the typed text alone.
        if (!chosen.isEmpty()) {
            folder->setText(chosen);
        }
    });
    sheet.addPage(folders, tr("Directories"), [this, folder] {
        const std::string text = folder->text().trimmed().toStdString();
        // Whitespace is trimmed, and a blank entry restores the default folder, before the library
        // is pointed at the folder again.
        m_templateFolder = text.empty() ? kDefaultTemplateFolder : text;
        followTemplateFolder();
    });
}

}  // namespace pm::ui
