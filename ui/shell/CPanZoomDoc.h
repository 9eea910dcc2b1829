#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

namespace pm {
class CPanZoomApp;
class ProgressReporter;
class ProjectContext;
class ProjectDocument;
}  // namespace pm

namespace pm::ui {

// The editor's one open project: the application's project document with its file, sound and
// undo history, plus what the window shows of it (its name, whether it has unsaved changes).
// Failures return false with the reason, which names the file.
class CPanZoomDoc : public QObject {
    Q_OBJECT
public:
    explicit CPanZoomDoc(CPanZoomApp& app, QObject* parent = nullptr);
    ~CPanZoomDoc() override;

    CPanZoomApp& app() { return m_app; }
    ProjectDocument& document();
    ProjectContext& context();

    void newDocument();
    // A file that does not open leaves the open project as it was; one that fails part-way
    // through leaves a new project.
    bool open(const QString& path, QString* error);
    // Saves to the document's own file; a project never saved has none (use saveAs).
    bool save(QString* error, ProgressReporter* progress = nullptr);
    bool saveAs(const QString& path, QString* error, ProgressReporter* progress = nullptr);
    // A project template (a project file with the starting point of new projects) opened as a
    // new, unnamed project made from it, so that saving asks for a name of its own.
    bool openTemplate(const QString& path, QString* error);
    // Writes the project to another file that the document does not adopt (the autosave).
    bool saveCopy(const QString& path, QString* error);
    // Opens a copy written by saveCopy as the project whose file is `originalPath` (empty for a
    // project never saved), with its changes unsaved.
    bool restore(const QString& copy, const QString& originalPath, QString* error);
    bool hasPath() const;
    QString path() const;
    // The file's name, or "Untitled" for a project never saved.
    QString title() const;
    bool modified() const;

    bool canUndo() const;
    bool canRedo() const;
    // The step's name for the menu, empty when there is none.
    QString undoName() const;
    QString redoName() const;
    // A step that takes long reports to `progress`; a step is never stopped half-way.
    bool undo(ProgressReporter* progress = nullptr);
    bool redo(ProgressReporter* progress = nullptr);

signals:
    // The project was replaced, saved, or changed in a way that may change the title or the mark.
    void stateChanged();

private:
    // The file options the preferences set ("BmpInPzp").
    void followPreferences();
    void markSaved();

    CPanZoomApp& m_app;
    std::uint64_t m_savedState = 0;
    // A restored project differs from its file whatever its history says.
    bool m_restored = false;
};

}  // namespace pm::ui
