#pragma once

#include <QTimer>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QSocketNotifier;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace pm {
class FolderWatcher;
}

namespace pm::ui {

struct ViewContext;

// The template library, in the centre while the project is edited: the folders of the motion
// templates on the left, the templates of the chosen folder on the right with their pictures
// (read on a thread of their own). Templates are applied to the storyboard's selected scenes,
// dragged onto scenes, renamed, deleted, copied and pasted; folders are made, renamed and
// deleted; files dropped from a file manager are copied in. What changes in the folders from
// outside shows at once.
class LibraryView : public QWidget {
    Q_OBJECT
public:
    using Path = std::filesystem::path;

    // The library's commands (they also stand in its menus).
    enum class Action {
        Rename,
        Delete,
        ApplyToScenes,
        RandomApply,
        SelectAll,
        ClearSelection,
        InvertSelection,
        Copy,
        Paste,
        NewFolder,
        RenameFolder,
        DeleteFolder
    };

    LibraryView(ViewContext& context, QWidget* parent = nullptr);
    ~LibraryView() override;

    // The library's folder; a library that does not exist yet is made, holding a copy of the
    // templates in `shipped`.
    void setRoot(const Path& root, const Path& shipped = {});
    const Path& root() const { return m_root; }
    // The folder listed; one outside the library (or gone) lists the library's own.
    void showFolder(const Path& folder);
    const Path& folder() const { return m_folder; }
    std::vector<Path> listed() const;
    std::vector<Path> selected() const;
    void select(const std::vector<Path>& files);
    // Whether every listed template has its picture.
    bool picturesDone() const;

    bool enabled(Action action) const;
    void run(Action action);
    // Files copied in from outside (a drop), or moved or copied between the library's folders.
    void copyIn(const std::vector<Path>& files, const Path& folder, bool move);

    int treeWidth() const;
    void setTreeWidth(int width);
    QListWidget& list() const { return *m_list; }
    QTreeWidget& tree() const { return *m_tree; }

signals:
    // After every change of what is listed or selected.
    void changed();

private:
    void refill();
    void fillTree();
    void watch();
    void startPictures();
    void stopPictures();
    void showMenu(QPoint globalPos, bool onFile);
    void showFolderMenu(QPoint globalPos);
    void renamed(QListWidgetItem* item);
    void folderRenamed(QTreeWidgetItem* item);
    void deleteSelected();
    void apply(bool random);
    void paste();
    int ask(std::uint32_t word, std::uint32_t flags, const std::string& text) const;

    ViewContext& m_context;
    Path m_root;
    Path m_folder;
    QTabWidget* m_tabs = nullptr;
    QSplitter* m_split = nullptr;
    QTreeWidget* m_tree = nullptr;
    QListWidget* m_list = nullptr;
    int m_thumbnail = 100;
    std::unique_ptr<FolderWatcher> m_watcher;
    QSocketNotifier* m_notifier = nullptr;
    // Changes from outside come in bursts: one refresh for each.
    QTimer m_refresh;
    std::thread m_pictures;
    std::shared_ptr<std::atomic<bool>> m_stopPictures;
    // Item texts the view sets itself are no renames.
    bool m_filling = false;
};

}  // namespace pm::ui
