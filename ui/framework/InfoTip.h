#pragma once

#include <QFrame>
#include <QStringList>

namespace pm {
class AppRegistry;
}

namespace pm::ui {

// A note laid over a pane that says how to use it, until the user clicks the pane (left or right)
// once: then it goes and stays away, kept as "GUI\Info" value "%04x" of its first string id.
class InfoTip : public QFrame {
    Q_OBJECT
public:
    // Shows the lines over `pane`, at least `width` by `height` and grown to fit them with 20
    // pixels to spare; null when the user dismissed this tip before or there are no lines.
    static InfoTip* showInfo(QWidget* pane, AppRegistry& registry, int firstStringId,
                             const QStringList& lines, int width, int height);
    // The same with the lines from the string table: the first id and those after it that exist.
    static InfoTip* showInfo(QWidget* pane, AppRegistry& registry, int firstStringId, int width,
                             int height);

    static bool dismissed(const AppRegistry& registry, int firstStringId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    InfoTip(QWidget* pane, AppRegistry& registry, int firstStringId, const QString& text);
    void place(int width, int height);

    AppRegistry& m_registry;
    int m_id;
};

}  // namespace pm::ui
