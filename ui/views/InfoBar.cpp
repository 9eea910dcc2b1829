/*
 * Builds the info pane's two tab pages of selectable labels and keeps them in step with the
 * project through change-hub signals. Each signal calls refreshProject or refreshScene, which take
 * their texts from InfoFacts; the scene page is skipped on a cursor move that stays in the same
 * scene, and an application state other than idle empties it. The label arrays' order must match
 * the InfoFacts page structs, since the refreshes and the Shown getters pair them by index.
 */
#include "ui/views/InfoBar.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/Project.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "ui/framework/ChangeHubAdaptor.h"

namespace pm::ui {

namespace {

QLabel* field(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long file name is cut at the pane's edge rather than widening the pane.
    label->setMinimumWidth(20);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// The label's text, with its whole text as the tooltip when the pane cuts it.
void showText(QLabel* label, const std::string& value) {
    label->setText(text(value));
    label->setToolTip(text(value));
}

}  // namespace

InfoBar::InfoBar(const QString& caption, ViewContext& context, QWidget* parent)
    : PaneView(caption, context, parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    m_pages = new QTabWidget(this);
    m_pages->setDocumentMode(true);
    column->addWidget(m_pages);

    auto* projectPage = new QWidget(m_pages);
    auto* projectColumn = new QVBoxLayout(projectPage);
    auto* projectForm = new QFormLayout;
    // Indices 0 to 4 follow ProjectPage's field order: name, length, scenes, audio file, audio
    // length.
    for (QLabel*& label : m_project) {
        label = field(projectPage);
    }
    projectForm->addRow(tr("Name:"), m_project[0]);
    projectForm->addRow(tr("Length:"), m_project[1]);
    projectForm->addRow(tr("Scenes:"), m_project[2]);
    projectColumn->addLayout(projectForm);
    auto* audio = new QGroupBox(tr("Audio"), projectPage);
    auto* audioForm = new QFormLayout(audio);
    // The last two labels, the sound's facts, go into the Audio group.
    audioForm->addRow(tr("File:"), m_project[3]);
    audioForm->addRow(tr("Length:"), m_project[4]);
    projectColumn->addWidget(audio);
    projectColumn->addStretch(1);
    m_pages->addTab(projectPage, tr("Project Info"));

    auto* scenePage = new QWidget(m_pages);
    auto* sceneForm = new QFormLayout(scenePage);
    // Indices 0 to 4 follow ScenePage's order, which refreshScene and sceneShown rely on.
    for (QLabel*& label : m_scene) {
        label = field(scenePage);
    }
    sceneForm->addRow(tr("Image:"), m_scene[0]);
    sceneForm->addRow(tr("Length:"), m_scene[1]);
    sceneForm->addRow(tr("Index:"), m_scene[2]);
    sceneForm->addRow(tr("Begin:"), m_scene[3]);
    sceneForm->addRow(tr("End:"), m_scene[4]);
    m_pages->addTab(scenePage, tr("Scene Info"));

    // A page that comes into view shows what is true now.
    connect(m_pages, &QTabWidget::currentChanged, this, [this] {
        refreshProject();
        refreshScene(true);
    });
    ChangeHubAdaptor& hub = changes();
    // Each of these may change both the project facts and which scene is shown, so both pages
    // refill and the scene page is forced.
    for (const auto signal :
         {&ChangeHubAdaptor::projectReplaced, &ChangeHubAdaptor::projectChanged,
          &ChangeHubAdaptor::sceneChanged, &ChangeHubAdaptor::currentSceneChanged,
          &ChangeHubAdaptor::timeDisplayChanged}) {
        connect(&hub, signal, this, [this] {
            refreshProject();
            refreshScene(true);
        });
    }
    connect(&hub, &ChangeHubAdaptor::editModeChanged, this, [this] { refreshScene(true); });
    // The document's name changes with a save, which the project does not announce.
    connect(&hub, &ChangeHubAdaptor::changed, this, &InfoBar::refreshProject);
    // Cursor moves come often; without force the scene page refills only when the shown scene
    // changes.
    connect(&hub, &ChangeHubAdaptor::viewCursorMoved, this, [this] { refreshScene(false); });
    connect(&hub, &ChangeHubAdaptor::appStateChanged, this, [this](AppState state) {
        // Any state but idle counts as locked: shownScene then gives -1 and the scene page
        // empties.
        m_locked = state != AppState::Idle;
        refreshScene(true);
    });
    // Fills both pages once, before any signal arrives.
    refreshProject();
    refreshScene(true);
}

void InfoBar::refreshProject() {
    const InfoFacts::ProjectPage page = InfoFacts::project(
        context().document, [this](TickTime t) { return context().timeText(t); });
    const std::string* values[] = {&page.name, &page.length, &page.scenes, &page.audioFile,
                                   &page.audioLength};
    // Only labels whose text differs are set, since refreshProject also runs on every general
    // change.
    for (std::size_t i = 0; i < m_project.size(); ++i) {
        if (m_project[i]->text() != text(*values[i])) {
            showText(m_project[i], *values[i]);
        }
    }
}

void InfoBar::refreshScene(bool force) {
    const Project& project = context().document.context().project();
    const int index = InfoFacts::shownScene(project, m_locked);
    // Within the same scene a cursor move changes nothing on the page.
    if (!force && m_sceneFilled && index == m_sceneIndex) {
        return;
    }
    m_sceneIndex = index;
    m_sceneFilled = true;
    const InfoFacts::ScenePage page =
        InfoFacts::scene(project, index, [this](TickTime t) { return context().timeText(t); });
    const std::string* values[] = {&page.image, &page.length, &page.index, &page.begin, &page.end};
    // Every label is rewritten here; for index -1 every text is empty.
    for (std::size_t i = 0; i < m_scene.size(); ++i) {
        showText(m_scene[i], *values[i]);
    }
}

InfoFacts::ProjectPage InfoBar::projectShown() const {
    // The braces fill the struct's fields in declaration order, so label i maps to field i.
    return {m_project[0]->text().toStdString(), m_project[1]->text().toStdString(),
            m_project[2]->text().toStdString(), m_project[3]->text().toStdString(),
            m_project[4]->text().toStdString()};
}

InfoFacts::ScenePage InfoBar::sceneShown() const {
    return {m_scene[0]->text().toStdString(), m_scene[1]->text().toStdString(),
            m_scene[2]->text().toStdString(), m_scene[3]->text().toStdString(),
            m_scene[4]->text().toStdString()};
}

}  // namespace pm::ui
