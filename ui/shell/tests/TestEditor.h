#pragma once

#include <QTemporaryDir>

#include "app/AppRegistry.h"
#include "ui/shell/CPanZoomDoc.h"
#include "ui/shell/EditorApp.h"

namespace pm::ui::test {

// The editor's application object and document, with the registry in a folder of the test's own.
struct TestEditor {
    QTemporaryDir dir;
    EditorApp app{AppRegistry(dir.filePath("user.reg").toStdString(),
                              dir.filePath("machine.reg").toStdString())};
    CPanZoomDoc doc{app};
};

}  // namespace pm::ui::test
