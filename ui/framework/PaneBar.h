#pragma once

#include <QDockWidget>

#include "ui/framework/DockingOptions.h"

class QLabel;
class QToolButton;

namespace pm::ui {

// A docking bar of the main window: its caption carries buttons for its properties (the Docking
// page), closing it and its help; a right click on the caption opens the properties too. Where
// it may dock, whether it must stay docked or floating and whether it can be closed follow its
// DockingOptions.
class PaneBar : public QDockWidget {
    Q_OBJECT
public:
    // `id` is the bar's command id, also its help key.
    PaneBar(int id, const QString& caption, QWidget* parent = nullptr);

    int id() const { return m_id; }
    const DockingOptions& options() const { return m_options; }
    void setOptions(const DockingOptions& options);

    // The properties sheet with the Docking page; applies what the user chose.
    void editProperties();

signals:
    // A left press in the caption of the docked bar (before any drag).
    void captionPressed();
    void helpRequested(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyOptions();

    int m_id;
    DockingOptions m_options;
    QWidget* m_title = nullptr;
    QToolButton* m_close = nullptr;
};

}  // namespace pm::ui
