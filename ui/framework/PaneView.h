#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "ui/framework/CommandRouter.h"
#include "ui/framework/CommandTable.h"
#include "ui/framework/ViewContext.h"

namespace pm {
class AppRegistry;
}

namespace pm::ui {

class ChangeHubAdaptor;
class PreferenceSheet;

// The base of the editing panes. A pane reaches the program through its ViewContext, follows the
// project through the adaptor's signals (connected by the pane that needs them), and offers
// itself to the command router. Until its own view is built it shows one line on what will be
// there.
class PaneView : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    PaneView(QString caption, ViewContext& context, QWidget* parent = nullptr);

    const QString& caption() const { return m_caption; }
    ViewContext& context() const { return m_context; }
    ChangeHubAdaptor& changes() const { return m_context.changes; }
    // The line shown while the pane has nothing else to show.
    void setPlaceholder(const QString& text);
    const QString& placeholder() const { return m_placeholder; }

    // A pane handles no command until it says otherwise.
    std::optional<CommandState> commandState(int id) const override;
    bool runCommand(int id) override;

    // The view's pages of the Preferences dialog, added in the order they show; none by default.
    virtual void addPreferencePages(PreferenceSheet& sheet);

    // The view's own window settings, kept with each layout in the section of its bar (the
    // storyboard's thumbnail size and text, say); none by default.
    virtual void saveProfile(AppRegistry& registry, const std::string& section) const;
    virtual void loadProfile(const AppRegistry& registry, const std::string& section);

    // Where this view's own keys work; Window for a view that has none.
    virtual CommandScope commandScope() const { return CommandScope::Window; }
    // The action of a command, for this view's menus and buttons: the window's, so that its text,
    // keys, picture and state are the window's too; without a window (a view on its own) one of
    // the view's own that runs the command here.
    QAction* commandAction(int id);
    // The view's own actions take their enabled and checked states from commandState() (the
    // window's are kept by the window).
    void refreshCommandActions();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Makes the keys of the commands in commandScope() work while the focus is in this view.
    void bindScopedKeys();

private:
    QString m_caption;
    QString m_placeholder;
    ViewContext& m_context;
    std::map<int, QAction*> m_ownActions;
};

}  // namespace pm::ui
