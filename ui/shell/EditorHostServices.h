#pragma once

#include <QPointer>
#include <QWidget>

#include "export/PluginApi.h"

namespace pm {
class AppRegistry;
}

namespace pm::ui {

// What the editor offers exporter plug-ins: the main window, its message box and the Video
// Format dialog. Plug-ins may call from their own threads (an export runs on a worker): the
// windows then open on the user-interface thread while the caller waits for the answer.
class EditorHostServices final : public plugin::HostServices {
public:
    explicit EditorHostServices(AppRegistry& registry) : m_registry(registry) {}
    virtual ~EditorHostServices() = default;

    void setMainWindow(QWidget* window) { m_window = window; }
    // The main window as a QWidget pointer; null before it exists and after it has gone.
    void* mainWindow() override;
    // `flags` holds the message's kind and buttons as a message word does (bits 16 to 29) and
    // the default button in bits 4 to 7; a plug-in's message always shows.
    std::int32_t messageBox(std::uint32_t flags, const char* text) override;
    // Dialog templates belong to another platform: no dialog is made.
    void* createDialog(void*, const char*, void*, void*, std::intptr_t) override { return nullptr; }
    // 1 when the user pressed OK: the record then holds the dialog's values.
    std::int32_t editVideoFormat(std::intptr_t ignored, VideoFormatDesc* format) override;
    void destroy() override {}

private:
    AppRegistry& m_registry;
    QPointer<QWidget> m_window;
};

}  // namespace pm::ui
