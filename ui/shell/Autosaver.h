#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <functional>

#include "app/AutosaveFiles.h"

class QWidget;

namespace pm::ui {

class CPanZoomDoc;

// Keeps a copy of a project with unsaved changes in the autosave folder, written whenever the
// interval passes and the project changed since the last copy (never while playing or exporting).
// A project with nothing unsaved has no copy. The copy replaces the last one only when complete.
class Autosaver : public QObject {
    Q_OBJECT
public:
    Autosaver(CPanZoomDoc& document, AutosaveFiles& files, std::chrono::milliseconds interval,
              QObject* parent = nullptr);

    // Every so many minutes (the "AutosaveMinutes" preference); 0 switches the copies off.
    static std::chrono::milliseconds intervalOf(int minutes);
    void setInterval(std::chrono::milliseconds interval);

    // Writes the copy now when the project has changes the last copy lacks; false when writing
    // failed (the reason goes to failed()). Playing or exporting waits for the next time unless
    // the program is about to end.
    bool saveNow(bool evenWhileBusy = false);

signals:
    void failed(const QString& why);

private:
    void followDocument();

    CPanZoomDoc& m_document;
    AutosaveFiles& m_files;
    QTimer m_timer;
    // The history state the last copy holds; 0 when there is none.
    std::uint64_t m_copied = 0;
};

// Offers the copies of sessions that ended without closing, newest first; `ask` answers for one
// copy (the message box unless given). A restored copy becomes the open project, with its changes
// unsaved and the file it stands for as its file. True when one was restored.
enum class RestoreAnswer { Restore, Discard, Later };
using RestoreQuestion = std::function<RestoreAnswer(const AutosaveFiles::Orphan& orphan)>;
bool offerRestore(QWidget* parent, AutosaveFiles& files, CPanZoomDoc& document,
                  const RestoreQuestion& ask = {});

}  // namespace pm::ui
