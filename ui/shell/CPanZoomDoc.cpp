/*
 * Adapts the application's project document to the window: it opens, saves, copies, restores and
 * undoes or redoes. It judges unsaved changes by comparing the undo history's state id with the id
 * recorded at the last save, plus a flag set for a restored copy. The context's error list is
 * cleared before each file operation, turned into a message through reasonFor, and cleared again
 * afterwards. stateChanged is emitted after each change of saved status, path, undo or redo, and
 * after a failed save, so that listeners can re-read the state.
 */
#include "ui/shell/CPanZoomDoc.h"

#include <QFileInfo>

#include "app/CPanZoomApp.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"

namespace pm::ui {

namespace {

// The file is named once: the document's messages name it themselves where they say what is
// wrong with it.
QString reasonFor(const QString& path, const std::string& errors, const char* what) {
    // The path is named once: "Could not open /p/a.mzp." when there are no errors, "Could not open
    // /p/a.mzp.\n\nbad header" when there are, and the errors alone when they already contain the
    // path.
    const QString reason = QString::fromStdString(errors).trimmed();
    if (reason.contains(path)) {
        return reason;
    }
    return QStringLiteral("%1 %2.%3")
        .arg(QString::fromUtf8(what), path, reason.isEmpty() ? QString() : "\n\n" + reason);
}

}  // namespace

// Recording the current state id at construction makes a new document start unmodified.
CPanZoomDoc::CPanZoomDoc(CPanZoomApp& app, QObject* parent) : QObject(parent), m_app(app) {
    markSaved();
}

CPanZoomDoc::~CPanZoomDoc() = default;

ProjectDocument& CPanZoomDoc::document() {
    return m_app.document();
}

ProjectContext& CPanZoomDoc::context() {
    return m_app.context();
}

void CPanZoomDoc::newDocument() {
    m_app.newProject();
    markSaved();
}

// The state id taken before the open shows afterwards whether the failed open had already changed
// the project.
bool CPanZoomDoc::open(const QString& path, QString* error) {
    context().errors().clear();
    // Giving up the open project starts a new history.
    const std::uint64_t before = m_app.document().history().stateId();
    if (!m_app.openProject(path.toStdString())) {
        if (error != nullptr) {
            *error = reasonFor(path, context().errors().text(), "Could not open");
        }
        context().errors().clear();
        // A file refused before anything was read leaves the open project as it was, with its
        // unsaved changes; what a half-read file left is not the user's project: start anew.
        if (m_app.document().history().stateId() != before) {
            m_app.newProject();
            markSaved();
        }
        return false;
    }
    markSaved();
    return true;
}

// A project without a file name is refused here and nothing is written; naming it is left to
// saveAs.
bool CPanZoomDoc::save(QString* error, ProgressReporter* progress) {
    if (!hasPath()) {
        if (error != nullptr) {
            *error = tr("The project has no file yet.");
        }
        return false;
    }
    return saveAs(path(), error, progress);
}

// The embedding option follows the settings before each save. After a failure the saved id is left
// alone, so the project still counts as modified.
bool CPanZoomDoc::saveAs(const QString& path, QString* error, ProgressReporter* progress) {
    context().errors().clear();
    followPreferences();
    if (!document().save(path.toStdString(), progress)) {
        if (error != nullptr) {
            *error = reasonFor(path, context().errors().text(), "Could not save");
        }
        context().errors().clear();
        // The changes are still unsaved.
        emit stateChanged();
        return false;
    }
    markSaved();
    return true;
}

// A copy does not mark the project saved, so its modified state is unchanged.
bool CPanZoomDoc::saveCopy(const QString& path, QString* error) {
    context().errors().clear();
    // The copy tells which pictures a save would hold, for the project it may come back as.
    followPreferences();
    const bool saved = document().saveCopy(path.toStdString());
    if (!saved && error != nullptr) {
        *error = reasonFor(path, context().errors().text(), "Could not save");
    }
    context().errors().clear();
    return saved;
}

// Clearing the path makes the next save ask for a name, while the project still counts as
// unmodified.
bool CPanZoomDoc::openTemplate(const QString& path, QString* error) {
    if (!open(path, error)) {
        return false;
    }
    document().setPath({});
    emit stateChanged();
    return true;
}

// The restored flag makes the project count as modified even though its history matches the
// recorded id, until the next save or open.
bool CPanZoomDoc::restore(const QString& copy, const QString& originalPath, QString* error) {
    if (!open(copy, error)) {
        return false;
    }
    document().setPath(originalPath.toStdString());
    m_restored = true;
    emit stateChanged();
    return true;
}

bool CPanZoomDoc::hasPath() const {
    return !m_app.document().path().empty();
}

QString CPanZoomDoc::path() const {
    return QString::fromStdString(m_app.document().path().string());
}

QString CPanZoomDoc::title() const {
    return hasPath() ? QFileInfo(path()).fileName() : tr("Untitled");
}

bool CPanZoomDoc::modified() const {
    return m_restored || m_app.document().history().stateId() != m_savedState;
}

bool CPanZoomDoc::canUndo() const {
    return m_app.document().history().canUndo();
}

bool CPanZoomDoc::canRedo() const {
    return m_app.document().history().canRedo();
}

// An empty text means there is no step to undo.
QString CPanZoomDoc::undoName() const {
    return QString::fromStdString(m_app.document().history().undoName().value_or(std::string()));
}

QString CPanZoomDoc::redoName() const {
    return QString::fromStdString(m_app.document().history().redoName().value_or(std::string()));
}

// stateChanged is emitted whether or not the undo succeeded.
bool CPanZoomDoc::undo(ProgressReporter* progress) {
    const bool done = m_app.undo(progress);
    emit stateChanged();
    return done;
}

bool CPanZoomDoc::redo(ProgressReporter* progress) {
    const bool done = m_app.redo(progress);
    emit stateChanged();
    return done;
}

void CPanZoomDoc::followPreferences() {
    ProjectFile::Options options = document().file().options();
    options.embed = m_app.settings().imagesInProject;
    document().file().setOptions(options);
}

void CPanZoomDoc::markSaved() {
    m_restored = false;
    m_savedState = m_app.document().history().stateId();
    emit stateChanged();
}

}  // namespace pm::ui
