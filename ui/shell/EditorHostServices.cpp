/*
 * Serves exporter plug-ins the main window, a message box and the Video Format dialog. Both
 * dialogs go through onWindowThread, which runs them at once on the application's thread and
 * otherwise queues them there and blocks the calling thread until the answer is back.
 */
#include "ui/shell/EditorHostServices.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include "ui/framework/MessageBox.h"
#include "ui/shell/VideoFormatDialog.h"

namespace pm::ui {

namespace {

constexpr std::uint32_t kKindAndButtons = 0xFFFF0000u;
constexpr std::uint32_t kDefaultButton = 0xF0u;

// Runs `work` on the user-interface thread, waiting for it when called from another.
template <typename Work>
std::int32_t onWindowThread(Work work) {
    QCoreApplication* app = QCoreApplication::instance();
    // With no application object, or already on its thread, the work runs directly.
    if (app == nullptr || QThread::currentThread() == app->thread()) {
        return work();
    }
    std::int32_t answer = 0;
    // The blocking connection returns only after the work has run, so `answer` is set before it is
    // read.
    QMetaObject::invokeMethod(
        app, [&] { answer = work(); }, Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace

void* EditorHostServices::mainWindow() {
    return m_window.data();
}

std::int32_t EditorHostServices::messageBox(std::uint32_t flags, const char* text) {
    // A null text shows an empty message; the bytes are decoded in the local 8-bit encoding.
    const QString message = QString::fromLocal8Bit(text != nullptr ? text : "");
    return onWindowThread([&] {
        MessageMemory memory(m_registry);
        return static_cast<std::int32_t>(
            showMessage(m_window.data(), memory, MessageWord{flags & kKindAndButtons},
                        (flags & kDefaultButton) | MessageWord::kAlwaysShow, message));
    });
}

std::int32_t EditorHostServices::editVideoFormat(std::intptr_t, VideoFormatDesc* format) {
    // A null record gets 0 and no dialog.
    if (format == nullptr) {
        return 0;
    }
    return onWindowThread([&] {
        VideoFormatDialog dialog(*format, m_window.data());
        if (dialog.exec() != QDialog::Accepted) {
            return 0;
        }
        *format = dialog.format();
        return 1;
    });
}

}  // namespace pm::ui
