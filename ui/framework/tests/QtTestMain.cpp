// The main of the widget tests: Qt's offscreen platform (unless the caller chose one), one
// application object for every test, and a scratch home: no test may read or write the user's
// own settings or template library.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QTemporaryDir scratch(QDir::tempPath() + "/pm-ui-XXXXXX");
    if (!scratch.isValid()) {
        return 1;
    }
    const QByteArray home = scratch.filePath("home").toLocal8Bit();
    QDir().mkpath(QString::fromLocal8Bit(home));
    ::setenv("HOME", home.constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", scratch.path().toLocal8Bit().constData(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
