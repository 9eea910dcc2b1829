#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "app/AppRegistry.h"
#include "core/MessageIds.h"
#include "core/ProjectContext.h"
#include "document/ProjectDocument.h"
#include "document/UndoHistory.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/EditorApp.h"

namespace pm::ui::test {

// The editor's application object and document, with the registry in a folder of the test's own.
struct TestEditor {
    QTemporaryDir dir;
    EditorApp app{AppRegistry(dir.filePath("user.reg").toStdString(),
                              dir.filePath("machine.reg").toStdString())};
    CPanZoomDoc doc{app};
    // The program's configuration folder, in the test's own folder.
    TestEditor() { app.macros().set("CFG", dir.filePath("config").toStdString()); }
};

// One user action as the editor does it: a scene added at the end, recorded as one undo step.
inline void addScene(CPanZoomDoc& doc) {
    Project& project = doc.context().project();
    ASSERT_GE(project.insertSceneAt(project.projectLength(), "", 3 * kTicksPerSecond), 0);
    doc.document().history().record(msg::kKeyframeAdded);
}

// Acts on the next modal window once it is open (a question the code under test asks).
inline void whenModalOpens(std::function<void(QWidget*)> act) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace pm::ui::test
