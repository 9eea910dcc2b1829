#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "app/CPanZoomApp.h"
#include "ui/shell/MissingFileDialog.h"

class QWidget;

namespace pm::ui {

// The application object as the editor runs it: a picture or sound that a project names but that
// cannot be read is asked for in the "Could not find or open file" dialog instead of being given
// up, and a located picture's folder is searched for the others when the user asks for it.
class EditorApp : public CPanZoomApp {
public:
    struct MissingFileAnswer {
        QString path;  // empty: go on without the file
        bool searchSameFolder = false;
    };
    // Asks the user about one missing file; the dialog unless replaced (tests).
    using MissingFileAsker =
        std::function<MissingFileAnswer(MissingFileDialog::Kind kind, const QString& path,
                                        const QString& reason, bool searchSameFolder)>;

    explicit EditorApp(AppRegistry registry);

    // The window the dialogs belong to.
    void setDialogParent(QWidget* parent) { m_parent = parent; }
    void setMissingFileAsker(MissingFileAsker asker);

    std::int32_t askForMissingImage(const std::string& shownPath, const std::string& reason,
                                    std::string& path) override;
    std::int32_t askForMissingSound(const std::string& shownPath, const std::string& reason,
                                    std::string& path) override;

private:
    MissingFileAnswer askWithDialog(MissingFileDialog::Kind kind, const QString& path,
                                    const QString& reason, bool searchSameFolder);

    QPointer<QWidget> m_parent;
    MissingFileAsker m_ask;
};

}  // namespace pm::ui
