/*
 * Keeps an autosave copy of the open project in step with its undo history, and offers copies left
 * by earlier sessions for restoring. A timer calls saveNow. It writes only when the files are
 * claimed, the project is modified, its history state differs from the one last copied and, unless
 * forced, the program is idle. The note is always written before the copy. The document's
 * stateChanged signal drives followDocument, which drops the copy once nothing is unsaved.
 * offerRestore asks about each orphan in turn and stops at the first one restored.
 */
#include "ui/shell/Autosaver.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "app/CPanZoomApp.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "ui/shell/CPanZoomDoc.h"

namespace pm::ui {

namespace {

// Builds a three-button question for one orphan. Any outcome other than Restore or Discard counts
// as Later, including the Later button itself.
RestoreAnswer askInBox(QWidget* parent, const AutosaveFiles::Orphan& orphan) {
    const QString name = orphan.originalPath.empty() ? QObject::tr("an untitled project")
                                                     : QString::fromStdString(orphan.originalPath);
    // The time shown is the copy file's last-modified time.
    const QDateTime when = QFileInfo(QString::fromStdString(orphan.copy.string())).lastModified();
    QMessageBox box(QMessageBox::Question, QObject::tr("Pictomove - Question"),
                    QObject::tr("Pictomove did not close normally. Changes to %1 that were not "
                                "saved were kept at %2.\n\nRestore them?")
                        .arg(name, QLocale().toString(when, QLocale::ShortFormat)),
                    QMessageBox::NoButton, parent);
    QPushButton* restore = box.addButton(QObject::tr("&Restore"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QObject::tr("&Discard"), QMessageBox::DestructiveRole);
    box.addButton(QObject::tr("&Later"), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    box.exec();
    if (box.clickedButton() == restore) {
        return RestoreAnswer::Restore;
    }
    return box.clickedButton() == discard ? RestoreAnswer::Discard : RestoreAnswer::Later;
}

}  // namespace

Autosaver::Autosaver(CPanZoomDoc& document, AutosaveFiles& files,
                     std::chrono::milliseconds interval, QObject* parent)
    : QObject(parent), m_document(document), m_files(files) {
    connect(&m_timer, &QTimer::timeout, this, [this] { saveNow(); });
    connect(&m_document, &CPanZoomDoc::stateChanged, this, &Autosaver::followDocument);
    if (interval.count() > 0) {
        m_timer.start(interval);
    }
}

// Negative minutes clamp to 0, which the constructor and setInterval treat as off. For example, 5
// minutes gives 300000 ms.
std::chrono::milliseconds Autosaver::intervalOf(int minutes) {
    return std::chrono::minutes(std::max(minutes, 0));
}

void Autosaver::setInterval(std::chrono::milliseconds interval) {
    m_timer.stop();
    if (interval.count() > 0) {
        m_timer.start(interval);
    }
}

bool Autosaver::saveNow(bool evenWhileBusy) {
    const std::uint64_t state = m_document.document().history().stateId();
    // Every skip returns true, because not writing is not a failure. Comparing state with m_copied
    // keeps a timer tick with no new change from writing the same copy again.
    if (!m_files.claimed() || !m_document.modified() || state == m_copied ||
        (!evenWhileBusy && m_document.app().appState() != AppState::Idle)) {
        return true;
    }
    QString error;
    // The note first: a copy is never there without the file it stands for.
    if (!m_files.writeNote(m_document.path().toStdString()) ||
        !m_document.saveCopy(QString::fromStdString(m_files.copyPath().string()), &error)) {
        // An empty error means the note failed or saveCopy gave no reason, so the autosave folder
        // is named instead.
        emit failed(error.isEmpty() ? tr("Could not write the autosave copy in %1.")
                                          .arg(QString::fromStdString(m_files.folder().string()))
                                    : error);
        return false;
    }
    // The state is remembered only after both writes succeed, so a failed write is tried again on
    // the next tick.
    m_copied = state;
    return true;
}

void Autosaver::followDocument() {
    if (!m_document.modified()) {
        // Saved, reverted, opened or new: nothing is left for a copy to keep.
        m_files.discardCopy();
        // Resetting to 0 makes the next change get copied even if its history state equals the one
        // copied before.
        m_copied = 0;
    }
}

bool offerRestore(QWidget* parent, AutosaveFiles& files, CPanZoomDoc& document,
                  const RestoreQuestion& ask) {
    for (const AutosaveFiles::Orphan& orphan : files.orphans()) {
        const RestoreAnswer answer = ask ? ask(orphan) : askInBox(parent, orphan);
        if (answer == RestoreAnswer::Discard) {
            files.dismiss(orphan);
            continue;
        }
        if (answer == RestoreAnswer::Later) {
            continue;
        }
        // An adopt that gives nothing falls through to the warning below, and the loop goes on to
        // the next orphan. A successful restore returns at once, so later orphans are not asked
        // about.
        const auto copy = files.adopt(orphan);
        QString error;
        if (copy && document.restore(QString::fromStdString(copy->string()),
                                     QString::fromStdString(orphan.originalPath), &error)) {
            return true;
        }
        QMessageBox::warning(parent, QObject::tr("Pictomove - Warning"),
                             error.isEmpty()
                                 ? QObject::tr("Could not restore %1.")
                                       .arg(QString::fromStdString(orphan.copy.string()))
                                 : error);
    }
    return false;
}

}  // namespace pm::ui
