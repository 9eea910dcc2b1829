/*
 * Shows the template library as a folder tree beside an icon list of the chosen folder's
 * templates, and turns clicks, keys, drags, drops and menu commands into calls on the library
 * functions. setRoot makes the library, starts the folder watcher and fills the tree and the list.
 * fillTree, showFolder and refill rebuild what is shown, and while they do, m_filling is set so
 * that the itemChanged and currentItemChanged handlers do not treat those changes as renames or
 * folder choices. refill stops the picture thread, rebuilds the rows keeping the selection by
 * path, and starts a new thread that reads each template's icon and queues it back to its row.
 * Commands pass through enabled before run. Copies, moves, renames and deletes end in refill, and
 * folder changes also call fillTree.
 */
#include "ui/views/LibraryView.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSocketNotifier>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <algorithm>
#include <set>

#include "app/FolderWatcher.h"
#include "app/ItemList.h"
#include "app/LibraryFiles.h"
#include "app/SceneSelection.h"
#include "core/ProjectContext.h"
#include "core/StringTable.h"
#include "document/ProjectDocument.h"
#include "document/TemplateFile.h"
#include "ui/framework/ItemDropTarget.h"
#include "ui/framework/MessageWord.h"
#include "ui/framework/ProgressWindow.h"
#include "ui/framework/ViewContext.h"

namespace pm::ui {

namespace {

using Path = std::filesystem::path;
using Word = MessageWord;

// Short names for the MessageWord kinds and buttons. Each word below ORs the number that
// strings::format is given for its text with its kind and its buttons, and ask answers with one of
// those buttons.
constexpr std::uint32_t kError = Word::kErrorKind, kInfo = Word::kInfoKind;
constexpr std::uint32_t kOk = Word::kOkButton, kCancel = Word::kCancelButton,
                        kYes = Word::kYesButton, kAbort = Word::kAbortButton,
                        kIgnore = Word::kIgnoreButton;
constexpr std::uint32_t kOverwrite = 516 | kYes | kAbort;
constexpr std::uint32_t kNotMoved = 517 | kError | kAbort | kIgnore;
constexpr std::uint32_t kNotCopied = 518 | kError | kAbort | kIgnore;
constexpr std::uint32_t kDeleteFiles = 521 | kInfo | kOk | kCancel;
constexpr std::uint32_t kNotDeleted = 522 | kError | kAbort | kIgnore;
constexpr std::uint32_t kDeleteFolder = 2100 | kInfo | kOk | kCancel;
constexpr std::uint32_t kFolderExists = 2101 | kError;
constexpr std::uint32_t kFolderNotDeleted = 2102 | kError;
// This word carries only the error kind, with no number of its own.
constexpr std::uint32_t kNoName = kError;
constexpr std::uint32_t kYesDefault = 3u << 4;
// Ids for strings::text: the tab title, the progress titles for moving and copying, and the
// default name of a new folder, which is also the menu text for NewFolder.
constexpr int kScenesTab = 276;
constexpr int kMoving = 277;
constexpr int kCopying = 278;
constexpr int kNewFolderName = 2008;
// Mime format that marks a drag started with the right button. FolderTree asks whether to move or
// copy only on drops that carry it.
constexpr const char* kWithMenu = kDragWithMenu;

// Each list row keeps its file's full path as a string in Qt::UserRole; this reads it back as a
// path.
Path pathOf(const QListWidgetItem* item) {
    return Path(item->data(Qt::UserRole).toString().toStdString());
}

// Tree rows keep their folder's path in column 0's Qt::UserRole.
Path pathOf(const QTreeWidgetItem* item) {
    return Path(item->data(0, Qt::UserRole).toString().toStdString());
}

QString qtext(const std::string& s) {
    return QString::fromStdString(s);
}

// Keeps only local file URLs and skips other URLs; null data gives an empty list.
std::vector<Path> localFiles(const QMimeData* data) {
    std::vector<Path> files;
    if (data != nullptr) {
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile()) {
                files.emplace_back(url.toLocalFile().toStdString());
            }
        }
    }
    return files;
}

// The selected templates as a drag carries them: file addresses any view (or file manager)
// understands, and the right button's wish for a menu.
QMimeData* dragData(const std::vector<Path>& files, bool withMenu) {
    // The new QMimeData becomes owned by the QDrag it is set on.
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const Path& file : files) {
        urls.push_back(QUrl::fromLocalFile(qtext(file.string())));
    }
    data->setUrls(urls);
    if (withMenu) {
        // Only the presence of the format is checked (hasFormat), never its value.
        data->setData(kWithMenu, "1");
    }
    return data;
}

// The list of templates: drags with either button, and files dropped in from outside.
class TemplateList : public QListWidget {
public:
    // The library reference is used to read the listed folder and the selection, and to copy
    // dropped files in.
    TemplateList(LibraryView& library, QWidget* parent) : QListWidget(parent), m_library(library) {
        setAcceptDrops(true);
        // QListWidget's own drag is off, so mouseMoveEvent below starts one for the left and right
        // buttons alike.
        setDragEnabled(false);  // the drag is started here, with either button
        // The menu comes on the right button's release (or the menu key), not on its press as
        // X11 has it: a right press may begin a drag instead.
        setContextMenuPolicy(Qt::PreventContextMenu);
    }

protected:
    // Records where and with which button the press began. mouseMoveEvent measures the drag
    // distance from here, and the release handler uses m_dragged to tell a click from a drag.
    void mousePressEvent(QMouseEvent* event) override {
        m_pressAt = event->position().toPoint();
        m_button = event->button();
        m_dragged = false;
        // A right press on an unselected item selects it, as the left one does.
        if (event->button() == Qt::RightButton) {
            if (QListWidgetItem* item = itemAt(m_pressAt); item && !item->isSelected()) {
                clearSelection();
                item->setSelected(true);
                setCurrentItem(item);
            }
        }
        QListWidget::mousePressEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // A drag starts only while a button is held, the press was on a selected item, and the
        // pointer is at least the platform's start distance (Manhattan length) from the press. For
        // example, with a distance of 10, a move of (6, 5) starts one and a move of (4, 5) does
        // not.
        const bool held = (event->buttons() & (Qt::LeftButton | Qt::RightButton)) != 0;
        QListWidgetItem* item = itemAt(m_pressAt);
        if (held && item != nullptr && item->isSelected() &&
            (event->position().toPoint() - m_pressAt).manhattanLength() >=
                QApplication::startDragDistance()) {
            auto* drag = new QDrag(this);
            // The drag carries the whole selection, not only the pressed item. A right-button
            // press adds the menu marker.
            drag->setMimeData(dragData(m_library.selected(), m_button == Qt::RightButton));
            drag->setPixmap(item->icon().pixmap(48, 48));
            m_dragged = true;
            // exec runs until the drop ends and offers copy as the default, with move also
            // allowed. The return that follows keeps the base class from handling this move.
            drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
            return;
        }
        QListWidget::mouseMoveEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The base handling comes first. Then a right release that did not become a drag asks for
        // the menu at the release point.
        QListWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::RightButton && !m_dragged) {
            emit customContextMenuRequested(event->position().toPoint());
        }
        // Reset here so the next release is judged on its own.
        m_dragged = false;
    }
    void keyPressEvent(QKeyEvent* event) override {
        // The menu key opens the menu at the centre of the current item, or near the top-left
        // corner when there is no current item.
        if (event->key() == Qt::Key_Menu) {
            const QListWidgetItem* item = currentItem();
            emit customContextMenuRequested(item != nullptr ? visualItemRect(item).center()
                                                            : QPoint(4, 4));
            return;
        }
        QListWidget::keyPressEvent(event);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { acceptFiles(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { acceptFiles(event); }
    // Files already in the listed folder are left out, so dropping the list's own templates on
    // itself copies nothing.
    void dropEvent(QDropEvent* event) override {
        std::vector<Path> files;
        for (const Path& file : localFiles(event->mimeData())) {
            if (file.parent_path() != m_library.folder()) {
                files.push_back(file);
            }
        }
        if (files.empty()) {
            event->ignore();
            return;
        }
        // The drop is reported to its source as a copy, whatever the source offered.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // After the drop has returned to its source.
        QTimer::singleShot(0, this,
                           [this, files] { m_library.copyIn(files, m_library.folder(), false); });
    }

private:
    // Drag enter and drag move accept only when at least one file lies outside the listed folder
    // and the source allows copying. Anything else, such as the list's own templates dragged over
    // it, is refused.
    void acceptFiles(QDropEvent* event) {
        const std::vector<Path> files = localFiles(event->mimeData());
        const bool fromOutside = std::any_of(files.begin(), files.end(), [this](const Path& f) {
            return f.parent_path() != m_library.folder();
        });
        if (fromOutside && (event->possibleActions() & Qt::CopyAction) != 0) {
            event->setDropAction(Qt::CopyAction);
            event->accept();
        } else {
            event->ignore();
        }
    }

    LibraryView& m_library;
    QPoint m_pressAt;
    // The button of the last press; a right press marks the drag for the folder menu.
    Qt::MouseButton m_button = Qt::NoButton;
    // Set once a drag has started from the current press, so its right release opens no menu.
    bool m_dragged = false;
};

// The folders: templates dragged from the list onto one move there (with the right button, a
// menu asks whether to move or copy).
class FolderTree : public QTreeWidget {
public:
    FolderTree(LibraryView& library, QWidget* parent) : QTreeWidget(parent), m_library(library) {
        setAcceptDrops(true);
        setHeaderHidden(true);
    }

protected:
    // Enter and move both go through target, which highlights the folder row under the pointer.
    void dragEnterEvent(QDragEnterEvent* event) override { target(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { target(event); }
    // The highlighted row is cleared when the drag leaves, so it does not stay painted.
    void dragLeaveEvent(QDragLeaveEvent* event) override {
        clearHighlight();
        QTreeWidget::dragLeaveEvent(event);
    }
    void dropEvent(QDropEvent* event) override {
        // The row is looked up before the highlight is cleared. A drop outside every row, or one
        // without local files, is refused.
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        clearHighlight();
        const std::vector<Path> files = localFiles(event->mimeData());
        if (item == nullptr || files.empty()) {
            event->ignore();
            return;
        }
        const Path folder = pathOf(item);
        const bool withMenu = event->mimeData()->hasFormat(kWithMenu);
        // Reported as a copy. The actual move or copy is done later by copyIn.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // Deferred so that the menu and the file work run after the drag has finished. files,
        // folder and withMenu are captured by value because the event is gone by then.
        QTimer::singleShot(0, this, [this, files, folder, withMenu] {
            // Left-button drops move. Right-button drops ask first, and Cancel or closing the menu
            // (no chosen action) does nothing.
            bool move = true;
            if (withMenu) {
                QMenu menu(this);
                QAction* moveHere = menu.addAction(tr("&Move Here"));
                QAction* copyHere = menu.addAction(tr("&Copy Here"));
                menu.addSeparator();
                menu.addAction(tr("Cancel"));
                const QAction* chosen = menu.exec(QCursor::pos());
                if (chosen != moveHere && chosen != copyHere) {
                    return;
                }
                move = chosen == moveHere;
            }
            m_library.copyIn(files, folder, move);
        });
    }

private:
    // Each call clears the last highlight first, so only the row under the pointer is painted in
    // the palette's highlight colour. Every folder row accepts, including the one already listed
    // and the top row.
    void target(QDropEvent* event) {
        clearHighlight();
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        if (item == nullptr || localFiles(event->mimeData()).empty()) {
            event->ignore();
            return;
        }
        m_highlighted = item;
        item->setBackground(0, palette().color(QPalette::Highlight));
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void clearHighlight() {
        if (m_highlighted != nullptr) {
            m_highlighted->setBackground(0, QBrush());
            m_highlighted = nullptr;
        }
    }

    LibraryView& m_library;
    // The row painted as the drop target, or null.
    QTreeWidgetItem* m_highlighted = nullptr;
};

}  // namespace

LibraryView::LibraryView(ViewContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    // Thumbnail side in pixels: 64 on compact screens, otherwise 100. The icon size, the grid and
    // the smallest list width kept by setTreeWidth all derive from it.
    m_thumbnail = context.compactScreen ? 64 : 100;
    // The centre stands on the dark colour, whose contrast is the light one: the library's text
    // (its tab's, say) takes the window's roles instead.
    setBackgroundRole(QPalette::Window);
    auto* column = new QHBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    column->addWidget(m_tabs);
    // The splitter is the tab's only page, with the tree on the left and the list on the right.
    // Only the list stretches with the window.
    m_split = new QSplitter(Qt::Horizontal, m_tabs);
    m_tree = new FolderTree(*this, m_split);
    m_list = new TemplateList(*this, m_split);
    m_split->addWidget(m_tree);
    m_split->addWidget(m_list);
    m_split->setStretchFactor(1, 1);
    m_split->setChildrenCollapsible(true);
    m_split->setSizes({180, 600});
    m_tabs->addTab(m_split, qtext(strings::text(kScenesTab)));
    m_tabs->setToolTip(qtext(strings::text(590) + " " + strings::text(591)));

    m_list->setViewMode(QListView::IconMode);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setMovement(QListView::Static);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Each grid cell is 20 px wider and 40 px taller than the icon, for example 120×140 for 100 px
    // thumbnails, which leaves room for the wrapped name.
    m_list->setIconSize(QSize(m_thumbnail, m_thumbnail));
    m_list->setGridSize(QSize(m_thumbnail + 20, m_thumbnail + 40));
    m_list->setWordWrap(true);
    // Editing starts only with the edit key or run(Rename), so a double click applies the template
    // instead of renaming it.
    m_list->setEditTriggers(QAbstractItemView::EditKeyPressed);
    // The tree uses Qt's custom menu signal as it is; the list emits the same signal itself from
    // TemplateList.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed);

    // The point is mapped from viewport to screen coordinates. Whether a row lies under it decides
    // whether the file commands appear.
    connect(m_list, &QListWidget::customContextMenuRequested, this, [this](QPoint at) {
        showMenu(m_list->viewport()->mapToGlobal(at), m_list->itemAt(at) != nullptr);
    });
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this,
            [this](QPoint at) { showFolderMenu(m_tree->viewport()->mapToGlobal(at)); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, &LibraryView::changed);
    // itemChanged also fires for icon and flag changes the view makes itself; m_filling makes
    // renamed ignore those.
    connect(m_list, &QListWidget::itemChanged, this, &LibraryView::renamed);
    // A double click applies the template only when ApplyToScenes is enabled, that is, when scenes
    // are selected too.
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] {
        if (enabled(Action::ApplyToScenes)) {
            apply(false);
        }
    });
    connect(m_tree, &QTreeWidget::itemChanged, this, &LibraryView::folderRenamed);
    // A folder row chosen by the user is listed. m_filling suppresses this while fillTree or
    // showFolder set the current row themselves, and the path check skips the folder already
    // listed.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (item != nullptr && !m_filling && pathOf(item) != m_folder) {
            showFolder(pathOf(item));
        }
    });
    // Single shot at 100 ms: each start restarts the timer, so a burst of outside changes less
    // than 100 ms apart ends in a single rebuild of the tree and the list.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(100);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        fillTree();
        refill();
    });
}

// Joins the picture thread before the list and the flags it reaches are destroyed.
LibraryView::~LibraryView() {
    stopPictures();
}

// Without a message handler, no question is shown and the answer is the first of the word's
// buttons, in the order buttons() gives them.
int LibraryView::ask(std::uint32_t word, std::uint32_t flags, const std::string& text) const {
    if (!m_context.dialogs.message) {
        return Word{word}.buttons().front();
    }
    return m_context.dialogs.message(word, flags, text);
}

// Setting the same root again does nothing, while an empty m_root always lets the call through. A
// relative root leaves everything as it was.
void LibraryView::setRoot(const Path& root, const Path& shipped) {
    if (root == m_root && !m_root.empty()) {
        return;
    }
    // A folder that is not absolute comes from a macro nobody set: no library is made
    // wherever the program happens to run.
    if (!root.is_absolute()) {
        return;
    }
    library::ensureLibrary(root, shipped);
    m_root = root;
    m_folder = root;
    // A top that holds only folders opens on the first of them, so that there is something to
    // see at once.
    if (library::templatesIn(root).empty()) {
        const std::vector<Path> folders = library::foldersIn(root);
        if (!folders.empty()) {
            m_folder = folders.front();
        }
    }
    // m_folder is set before fillTree, which selects its row, and before refill, which lists it.
    watch();
    fillTree();
    refill();
}

// Replaces any earlier watcher. The old notifier is deleted before the watcher whose descriptor it
// listens on is replaced.
void LibraryView::watch() {
    delete m_notifier;
    m_notifier = nullptr;
    m_watcher = std::make_unique<FolderWatcher>(m_root);
    if (m_watcher->descriptor() < 0) {
        return;  // not watched: no refresh from outside
    }
    m_notifier = new QSocketNotifier(m_watcher->descriptor(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // changed() is asked on each activation, and only a true answer starts the refresh timer.
        // The view also calls it after its own writes, so that the watcher's news of them starts
        // no refresh.
        if (m_watcher->changed()) {
            m_refresh.start();
        }
    });
}

void LibraryView::showFolder(const Path& folder) {
    std::error_code error;
    // A folder counts as inside only when it is non-empty, an existing directory, and its path
    // string begins with the root's path string. Anything else lists the root.
    const bool inside = !folder.empty() && std::filesystem::is_directory(folder, error) &&
                        folder.string().rfind(m_root.string(), 0) == 0;
    m_folder = inside ? folder : m_root;
    refill();
    // The tree shows the folder listed.
    const QString wanted = qtext(m_folder.string());
    // Keeps the currentItemChanged handler from calling showFolder again for the row set here.
    m_filling = true;
    for (QTreeWidgetItemIterator it(m_tree); *it != nullptr; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == wanted) {
            m_tree->setCurrentItem(*it);
            break;
        }
    }
    m_filling = false;
}

// Rebuilds the tree from disk: a top row for the root, then each subfolder recursively. Subfolder
// rows are editable; the top row is not made editable.
void LibraryView::fillTree() {
    m_filling = true;
    m_tree->clear();
    // A std::function is used because the lambda calls itself for each subfolder.
    const std::function<void(QTreeWidgetItem*, const Path&)> add = [&](QTreeWidgetItem* parent,
                                                                       const Path& folder) {
        for (const Path& sub : library::foldersIn(folder)) {
            auto* item = new QTreeWidgetItem(parent, {qtext(sub.filename().string())});
            item->setData(0, Qt::UserRole, qtext(sub.string()));
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            add(item, sub);
        }
    };
    auto* top = new QTreeWidgetItem(m_tree, {tr("Templates")});
    top->setData(0, Qt::UserRole, qtext(m_root.string()));
    add(top, m_root);
    m_tree->expandAll();
    std::error_code error;
    // A listed folder that has vanished falls back to the root before its row is looked up.
    if (!std::filesystem::is_directory(m_folder, error)) {
        m_folder = m_root;
    }
    const QString wanted = qtext(m_folder.string());
    for (QTreeWidgetItemIterator it(m_tree); *it != nullptr; ++it) {
        if ((*it)->data(0, Qt::UserRole).toString() == wanted) {
            m_tree->setCurrentItem(*it);
        }
    }
    m_filling = false;
}

// stopPictures joins the old thread first, so no result lands while the rows are cleared. The
// selection is kept by path and restored for files that are listed again.
void LibraryView::refill() {
    stopPictures();
    std::set<Path> keep;
    for (const Path& p : selected()) {
        keep.insert(p);
    }
    m_filling = true;
    m_list->clear();
    // Every row starts with a blank icon of thumbnail size in the base colour, so the grid stays
    // the same as pictures arrive.
    QPixmap blank(m_thumbnail, m_thumbnail);
    blank.fill(palette().color(QPalette::Base));
    for (const Path& file : library::templatesIn(m_folder)) {
        auto* item = new QListWidgetItem(QIcon(blank), qtext(file.stem().string()), m_list);
        item->setData(Qt::UserRole, qtext(file.string()));
        // Qt::UserRole + 1 records whether the picture pass has reached this row; picturesDone
        // reads it.
        item->setData(Qt::UserRole + 1, false);  // no picture yet
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setToolTip(qtext(file.filename().string()));
        item->setSelected(keep.count(file) != 0);
    }
    m_filling = false;
    startPictures();
    // Emitted on every refill, even when nothing listed or selected differs.
    emit changed();
}

void LibraryView::startPictures() {
    // With an empty list no thread is started, and the previous stop flag stays set.
    std::vector<Path> files = listed();
    if (files.empty()) {
        return;
    }
    // Each thread gets a fresh flag. The thread and every result it queues hold their own shared
    // copy, so stopPictures also reaches results already queued.
    m_stopPictures = std::make_shared<std::atomic<bool>>(false);
    // Each picture is read and scaled there and comes back to the interface thread for the row
    // of its file; the thread is joined before the list is filled again and before the view goes.
    m_pictures =
        std::thread([this, files = std::move(files), stop = m_stopPictures, side = m_thumbnail] {
            for (std::size_t row = 0; row < files.size(); ++row) {
                if (stop->load()) {
                    return;
                }
                ImageBuffer icon;
                QImage picture;
                // A template whose icon cannot be read still gets its row marked done and keeps
                // its blank icon.
                if (templates::readTemplateIcon(files[row], icon) && icon.pixels != nullptr) {
                    // The QImage only wraps the icon's buffer; scaled returns a new image with its
                    // own pixels before icon goes out of scope.
                    picture =
                        QImage(icon.pixels, static_cast<int>(icon.width),
                               static_cast<int>(icon.height), icon.pitch, QImage::Format_RGB32)
                            .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                }
                // Each result is queued to this object's thread together with its row index and
                // file path.
                QMetaObject::invokeMethod(
                    this,
                    [this, row, file = files[row], picture, stop] {
                        QListWidgetItem* item = m_list->item(static_cast<int>(row));
                        // A result is dropped once the thread is stopped, or when its row is gone
                        // or now holds another file.
                        if (stop->load() || item == nullptr || pathOf(item) != file) {
                            return;
                        }
                        // m_filling is set around the icon and flag changes so that the
                        // itemChanged they fire is not taken as a rename. Its earlier value is
                        // restored rather than cleared.
                        const bool filling = m_filling;
                        m_filling = true;
                        if (!picture.isNull()) {
                            item->setIcon(QIcon(QPixmap::fromImage(picture)));
                        }
                        item->setData(Qt::UserRole + 1, true);
                        m_filling = filling;
                    },
                    Qt::QueuedConnection);
            }
        });
}

// Sets the stop flag and then waits. The thread checks the flag before each file, so the wait
// lasts at most for the file in progress.
void LibraryView::stopPictures() {
    if (m_stopPictures) {
        m_stopPictures->store(true);
    }
    if (m_pictures.joinable()) {
        m_pictures.join();
    }
}

// Also true for an empty list.
bool LibraryView::picturesDone() const {
    for (int i = 0; i < m_list->count(); ++i) {
        if (!m_list->item(i)->data(Qt::UserRole + 1).toBool()) {
            return false;
        }
    }
    return true;
}

std::vector<Path> LibraryView::listed() const {
    std::vector<Path> files;
    for (int i = 0; i < m_list->count(); ++i) {
        files.push_back(pathOf(m_list->item(i)));
    }
    return files;
}

// Paths come in row order, not in the order they were selected.
std::vector<Path> LibraryView::selected() const {
    std::vector<Path> files;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->isSelected()) {
            files.push_back(pathOf(m_list->item(i)));
        }
    }
    return files;
}

// Rows whose path is among files become selected and all other rows are deselected. Paths that are
// not listed are ignored.
void LibraryView::select(const std::vector<Path>& files) {
    const std::set<Path> wanted(files.begin(), files.end());
    for (int i = 0; i < m_list->count(); ++i) {
        m_list->item(i)->setSelected(wanted.count(pathOf(m_list->item(i))) != 0);
    }
}

// value(0) gives 0 when the splitter reports no sizes.
int LibraryView::treeWidth() const {
    return m_split->sizes().value(0);
}

void LibraryView::setTreeWidth(int width) {
    // At least thumbnail + 50 px is kept for the list. For example, with thumbnail 100 and a 600
    // px splitter, asking for 700 gives total max(600, 850) = 850 and sizes {700, 150}, while
    // asking for 200 gives {200, 400}.
    const int total = std::max(m_split->width(), width + m_thumbnail + 50);
    width = std::clamp(width, 0, total - (m_thumbnail + 50));
    m_split->setSizes({width, total - width});
}

bool LibraryView::enabled(Action action) const {
    // The counts of selected templates and selected scenes decide most commands. One template with
    // one scene allows ApplyToScenes but not RandomApply, which needs two of each.
    const std::size_t chosen = selected().size();
    const std::size_t scenes = m_context.selection.selectedCount();
    switch (action) {
        case Action::Rename:
            return chosen == 1;
        case Action::Delete:
        case Action::Copy:
            return chosen > 0;
        case Action::ApplyToScenes:
            return chosen > 0 && scenes > 0;
        case Action::RandomApply:
            return chosen > 1 && scenes > 1;
        case Action::SelectAll:
        case Action::ClearSelection:
        case Action::InvertSelection:
            return m_list->count() > 0;
        case Action::Paste:
            return m_context.clipboard != nullptr &&
                   (m_context.clipboard->holds(ItemList::Kind::Templates) ||
                    m_context.clipboard->holds(ItemList::Kind::Files));
        case Action::NewFolder:
            return !m_root.empty();
        // The folder commands need a listed folder other than the root, so the root can be neither
        // renamed nor deleted here.
        case Action::RenameFolder:
        case Action::DeleteFolder:
            return m_folder != m_root;
    }
    return false;
}

void LibraryView::run(Action action) {
    // Each command is checked again here, so an entry from a menu that has gone stale does
    // nothing. changed() is emitted after every command that runs.
    if (!enabled(action)) {
        return;
    }
    switch (action) {
        case Action::Rename:
            // Edits the current row if it is selected, otherwise the first selected row.
            if (QListWidgetItem* item = m_list->currentItem(); item && item->isSelected()) {
                m_list->editItem(item);
            } else if (!m_list->selectedItems().isEmpty()) {
                m_list->editItem(m_list->selectedItems().front());
            }
            break;
        case Action::Delete:
            deleteSelected();
            break;
        case Action::ApplyToScenes:
            apply(false);
            break;
        case Action::RandomApply:
            apply(true);
            break;
        case Action::SelectAll:
            m_list->selectAll();
            break;
        case Action::ClearSelection:
            m_list->clearSelection();
            break;
        case Action::InvertSelection:
            for (int i = 0; i < m_list->count(); ++i) {
                m_list->item(i)->setSelected(!m_list->item(i)->isSelected());
            }
            break;
        case Action::Copy: {
            // Copy puts the selected paths on the clipboard as strings of kind Templates.
            // refreshCommands then lets other command states follow, for Paste among them.
            auto list = std::make_shared<ItemList>();
            list->kind = ItemList::Kind::Templates;
            for (const Path& file : selected()) {
                list->files.push_back(file.string());
            }
            m_context.clipboard->set(list);
            if (m_context.refreshCommands) {
                m_context.refreshCommands();
            }
            break;
        }
        case Action::Paste:
            paste();
            break;
        case Action::NewFolder:
            // On success, the tree is rebuilt, the new folder is listed and its row is opened for
            // editing. folderRenamed then carries out the name the user types.
            if (const auto made = library::newFolder(m_folder, strings::text(kNewFolderName))) {
                fillTree();
                showFolder(*made);
                if (QTreeWidgetItem* item = m_tree->currentItem()) {
                    m_tree->editItem(item);
                }
            }
            break;
        case Action::RenameFolder:
            if (QTreeWidgetItem* item = m_tree->currentItem()) {
                m_tree->editItem(item);
            }
            break;
        case Action::DeleteFolder: {
            // A copy of the path, since the steps below change m_folder.
            const Path folder = m_folder;
            if (ask(kDeleteFolder, 0,
                    strings::format(2100, {textArg(folder.filename().string())})) != Word::kOk) {
                break;
            }
            std::string reason;
            // A failure is shown with the reason. Either way, the view moves to the parent folder
            // and rebuilds, which shows whatever is left.
            if (!library::deleteFolder(folder, &reason)) {
                ask(kFolderNotDeleted, Word::kAlwaysShow,
                    strings::format(2102, {textArg(folder.string()), textArg(reason)}));
            }
            m_folder = folder.parent_path();
            fillTree();
            refill();
            break;
        }
    }
    emit changed();
}

void LibraryView::deleteSelected() {
    // The selection is taken before the question is asked.
    const std::vector<Path> files = selected();
    if (ask(kDeleteFiles, 0, strings::text(521)) != Word::kOk) {
        return;
    }
    // The second callback reports each file that could not be deleted and returns true only when
    // the user picks Ignore.
    library::deleteFiles(files, {{}, [this](const Path& file, const std::string&) {
                                     return ask(kNotDeleted, Word::kAlwaysShow,
                                                strings::format(522, {textArg(file.string())})) ==
                                            Word::kIgnore;
                                 }});
    refill();
}

void LibraryView::apply(bool random) {
    ProjectContext& show = m_context.document.context();
    const std::vector<Path> files = selected();
    // Errors are cleared before and after, so the message shows only this run's errors and none
    // are left behind.
    show.errors().clear();
    // The selected templates are applied to the selected scene ids in list or random order, and
    // the change goes into the document's history.
    const bool done = templates::applyTemplateList(
        show, m_context.selection.selectedIds(), files,
        random ? templates::ApplyOrder::Random : templates::ApplyOrder::InOrder,
        &m_context.document.history());
    if (!done) {
        ask(kError, Word::kAlwaysShow, show.errors().text());
    }
    show.errors().clear();
}

void LibraryView::paste() {
    // Clipboard paths of either kind are copied into the listed folder; copyIn keeps only the
    // motion templates.
    const auto content = m_context.clipboard->content();
    std::vector<Path> files;
    for (const std::string& file : content->files) {
        files.emplace_back(file);
    }
    copyIn(files, m_folder, false);
}

void LibraryView::copyIn(const std::vector<Path>& files, const Path& folder, bool move) {
    if (files.empty()) {
        return;
    }
    // Only motion templates come into the library.
    std::vector<Path> templates;
    for (const Path& file : files) {
        if (templates::isMotionTemplate(file)) {
            templates.push_back(file);
        }
    }
    if (templates.empty()) {
        return;
    }
    // Our own writes are not news to the watcher.
    if (m_notifier != nullptr) {
        m_notifier->setEnabled(false);
    }
    ProgressWindow progress(this);
    // The progress window appears only after 300 ms, so a short copy shows none.
    progress.setShowDelay(std::chrono::milliseconds(300));
    progress.begin(strings::text(move ? kMoving : kCopying));
    // The first callback asks whether to overwrite an existing target, with Yes as the default.
    // The second reports a failed file and returns true only for Ignore.
    library::Questions questions{
        [this](const Path& target) {
            return ask(kOverwrite, kYesDefault,
                       strings::format(516, {textArg(target.filename().string())})) == Word::kYes;
        },
        [this, move](const Path& file, const std::string&) {
            return ask(move ? kNotMoved : kNotCopied, Word::kAlwaysShow,
                       strings::format(move ? 517 : 518, {textArg(file.string())})) ==
                   Word::kIgnore;
        }};
    // done holds the paths the copy produced. They are selected after refill only when the target
    // is the listed folder.
    const std::vector<Path> done = library::copyInto(templates, folder, move, questions, &progress);
    progress.end();
    if (m_watcher) {
        m_watcher->changed();
    }
    if (m_notifier != nullptr) {
        m_notifier->setEnabled(true);
    }
    refill();
    if (folder == m_folder) {
        select(done);
    }
}

void LibraryView::renamed(QListWidgetItem* item) {
    if (m_filling || item == nullptr) {
        return;
    }
    // The typed text is trimmed and the old extension appended. For example, for /lib/Old.x,
    // typing " New " gives the name New.x.
    const Path from = pathOf(item);
    const std::string typed = item->text().trimmed().toStdString();
    // The name is shown without its extension; it keeps it.
    const std::string name = typed + from.extension().string();
    if (typed == from.stem().string()) {
        return;
    }
    // Each failing result gets its own message. Whatever the outcome, the list is rebuilt and the
    // file's current path, new or old, is selected, which also puts the old text back after a
    // failure.
    const library::Rename result = library::rename(from, name);
    if (result == library::Rename::Exists) {
        ask(kError, Word::kAlwaysShow,
            tr("A file named '%1' exists already.").arg(qtext(name)).toStdString());
    } else if (result == library::Rename::NotAllowed) {
        ask(kNoName, Word::kAlwaysShow,
            tr("'%1' cannot be the name of a file.").arg(qtext(typed)).toStdString());
    } else if (result == library::Rename::Failed) {
        ask(kError, Word::kAlwaysShow,
            tr("Could not rename '%1'.").arg(qtext(from.filename().string())).toStdString());
    }
    const Path now = result == library::Rename::Done ? from.parent_path() / name : from;
    if (m_watcher) {
        m_watcher->changed();
    }
    refill();
    select({now});
}

void LibraryView::folderRenamed(QTreeWidgetItem* item) {
    if (m_filling || item == nullptr) {
        return;
    }
    const Path from = pathOf(item);
    const std::string name = item->text(0).trimmed().toStdString();
    // An unchanged name does nothing, and the root is never renamed. Any result other than Done or
    // Exists is shown as an unusable name.
    if (name == from.filename().string() || from == m_root) {
        return;
    }
    const library::Rename result = library::rename(from, name);
    if (result == library::Rename::Exists) {
        ask(kFolderExists, Word::kAlwaysShow, strings::format(2101, {textArg(name)}));
    } else if (result != library::Rename::Done) {
        ask(kNoName, Word::kAlwaysShow,
            tr("'%1' cannot be the name of a folder.").arg(qtext(name)).toStdString());
    }
    // When the renamed folder is the one listed, the listed path follows it to the new name.
    if (result == library::Rename::Done && m_folder == from) {
        m_folder = from.parent_path() / name;
    }
    if (m_watcher) {
        m_watcher->changed();
    }
    fillTree();
    refill();
}

void LibraryView::showMenu(QPoint globalPos, bool onFile) {
    // Commands are refreshed first. Each entry calls run and is enabled by enabled as the menu
    // opens; the file commands appear only when the menu is opened over a row.
    if (m_context.refreshCommands) {
        m_context.refreshCommands();
    }
    QMenu menu(this);
    const auto add = [&](Action action, const QString& text) {
        QAction* a = menu.addAction(text, this, [this, action] { run(action); });
        a->setEnabled(enabled(action));
    };
    if (onFile) {
        add(Action::ApplyToScenes, tr("&Apply To Scenes"));
        add(Action::RandomApply, tr("Random Apply &Scenes"));
        menu.addSeparator();
        add(Action::Rename, tr("Re&name"));
        add(Action::Delete, tr("&Delete"));
        add(Action::Copy, tr("&Copy"));
    }
    add(Action::Paste, tr("&Paste"));
    menu.addSeparator();
    add(Action::SelectAll, tr("Select &All"));
    add(Action::ClearSelection, tr("C&lear Selection"));
    add(Action::InvertSelection, tr("&Invert Selection"));
    menu.addSeparator();
    add(Action::NewFolder, qtext(strings::text(kNewFolderName)));
    menu.exec(globalPos);
}

void LibraryView::showFolderMenu(QPoint globalPos) {
    // The folder menu is the same wherever it opens, because its commands act on the listed folder
    // and not on the row under the pointer.
    QMenu menu(this);
    const auto add = [&](Action action, const QString& text) {
        QAction* a = menu.addAction(text, this, [this, action] { run(action); });
        a->setEnabled(enabled(action));
    };
    add(Action::NewFolder, qtext(strings::text(kNewFolderName)));
    add(Action::RenameFolder, tr("&Rename Folder"));
    add(Action::DeleteFolder, tr("&Delete Folder"));
    add(Action::Paste, tr("&Paste"));
    menu.exec(globalPos);
}

}  // namespace pm::ui
