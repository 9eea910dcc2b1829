/*
 * Tests EditorHostServices, the calls that plug-ins make to show messages and edit a video format
 * over the main window. Each modal is answered by a handler registered with whenModalOpens, which
 * acts on the next modal widget that opens. fromWorker runs a host call on its own thread while
 * this thread processes Qt events, so the modal can open and be answered while the worker waits
 * for the call to return. TempRegistry gives each test its own registry files in a randomly named
 * temporary folder, which is removed when the test ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "app/AppRegistry.h"
#include "ui/framework/MessageBox.h"
#include "ui/framework/MessageWord.h"
#include "ui/shell/EditorHostServices.h"
#include "ui/shell/VideoFormatDialog.h"
#include "ui/shell/tests/TestEditor.h"

namespace pm::ui {
namespace {

struct TempRegistry {
    // The random suffix keeps separate runs from sharing a folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("pm-host-" + std::to_string(std::random_device{}()));
    TempRegistry() { std::filesystem::create_directories(dir); }
    ~TempRegistry() { std::filesystem::remove_all(dir); }
    // Both registry files live in dir, so the destructor's remove_all clears them.
    AppRegistry registry{dir / "user.reg", dir / "machine.reg"};
};

using test::whenModalOpens;

// Calls `call` on a thread of its own, keeping this thread's events going until it returns.
std::int32_t fromWorker(const std::function<std::int32_t()>& call) {
    // Atomic because the worker sets it while this thread polls it.
    std::atomic<bool> done{false};
    std::int32_t answer = -1;
    std::thread worker([&] {
        answer = call();
        done = true;
    });
    // Events are processed for up to 10 ms per turn until the worker is done, so any modal can
    // open and close in the meantime.
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // answer is read only after join, once the worker's write has finished.
    worker.join();
    return answer;
}

// Flag words passed to messageBox, combining an icon, buttons and the default button by bitwise
// or.
constexpr std::uint32_t kQuestion = 0u << 16, kWarning = 1u << 16;
constexpr std::uint32_t kOkButton = 1u << 20, kYesButton = 1u << 22, kNoButton = 1u << 23;
constexpr std::uint32_t kNoIsDefault = 4u << 4;

TEST(EditorHostServices, PlugInMessagesShowOverTheMainWindowFromAnyThread) {
    TempRegistry t;
    EditorHostServices host(t.registry);
    EXPECT_EQ(host.mainWindow(), nullptr);  // before the window exists
    QWidget window;
    host.setMainWindow(&window);
    EXPECT_EQ(host.mainWindow(), &window);

    whenModalOpens([&](QWidget* modal) {
        auto* box = qobject_cast<MessageDialog*>(modal);
        // A wrong modal is closed so that the waiting call returns instead of hanging, and then
        // the test fails.
        if (box == nullptr) {
            modal->close();
            FAIL() << "not the program's message";
        }
        EXPECT_EQ(box->parentWidget(), &window);
        EXPECT_EQ(box->text(), "Overwrite the file?");
        ASSERT_EQ(box->buttons().size(), 2u);
        EXPECT_EQ(box->defaultButton(), box->buttons()[1]);  // Yes, No
        EXPECT_FALSE(box->offersDontShow());                 // a plug-in's message always shows
        // The first button is Yes, so the call must answer kYes.
        box->buttons()[0]->click();
    });
    EXPECT_EQ(
        host.messageBox(kQuestion | kYesButton | kNoButton | kNoIsDefault, "Overwrite the file?"),
        MessageWord::kYes);

    whenModalOpens([](QWidget* modal) {
        if (auto* box = qobject_cast<MessageDialog*>(modal)) {
            box->buttons().front()->click();
        } else {
            modal->close();
        }
    });
    // The same kind of message asked from a worker thread; the handler presses its single OK
    // button.
    EXPECT_EQ(fromWorker([&] { return host.messageBox(kWarning | kOkButton, "Disk nearly full"); }),
              MessageWord::kOk);
    // No answer is kept for a text without an id: Reset Messages stays as it was.
    EXPECT_FALSE(MessageMemory(t.registry).anyKept());
}

TEST(EditorHostServices, TheVideoFormatDialogFillsTheRecordOnlyOnOk) {
    TempRegistry t;
    EditorHostServices host(t.registry);
    QWidget window;
    host.setMainWindow(&window);
    VideoFormatDesc format;
    format.width = 720;
    format.height = 480;
    format.pixelAspect = 0.9f;
    format.fieldOrder = kUpperFieldFirst;
    format.frameDuration = 900'900;

    // Cancelling must leave the record alone even though the size was changed in the dialog.
    whenModalOpens([](QWidget* modal) {
        auto* dialog = qobject_cast<VideoFormatDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->sizes()->setCurrentText("Vertical 1080");
        dialog->reject();
    });
    // A rejected dialog returns 0.
    EXPECT_EQ(fromWorker([&] { return host.editVideoFormat(0, &format); }), 0);
    EXPECT_EQ(format.width, 720);

    whenModalOpens([](QWidget* modal) {
        auto* dialog = qobject_cast<VideoFormatDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->format().width, 720);  // opens on the caller's format
        dialog->sizes()->setCurrentText("Vertical 1080");
        dialog->accept();
    });
    // Accepting returns 1 and writes the chosen size into the record, while the frame duration
    // stays untouched.
    EXPECT_EQ(fromWorker([&] { return host.editVideoFormat(0, &format); }), 1);
    EXPECT_EQ(format.width, 1080);
    EXPECT_EQ(format.height, 1920);
    EXPECT_EQ(format.frameDuration, 900'900);
    // A null record is answered with 0.
    EXPECT_EQ(host.editVideoFormat(0, nullptr), 0);
}

}  // namespace
}  // namespace pm::ui
