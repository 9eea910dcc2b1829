/*
 * Watches a folder tree with one inotify descriptor, which is opened non-blocking. Each watch
 * number is mapped to its folder's path, so a folder created later can be found and watched as
 * well. changed() empties the queued events, keeps the map up to date and reports whether any real
 * change arrived.
 */
#include "app/FolderWatcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <system_error>

namespace pm {

namespace {

constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                  IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

}  // namespace

FolderWatcher::FolderWatcher(const std::filesystem::path& folder) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        return;
    }
    watchTree(folder);
    if (m_watches.empty()) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FolderWatcher::~FolderWatcher() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

void FolderWatcher::watchTree(const std::filesystem::path& folder) {
    // IN_ONLYDIR makes the call fail on anything that is not a folder, and that path is then
    // skipped without watching it.
    const int wd = inotify_add_watch(m_fd, folder.c_str(), kEvents | IN_ONLYDIR);
    if (wd < 0) {
        return;
    }
    m_watches[wd] = folder;
    std::error_code error;
    // An error while listing the folder ends its walk, keeping the watches made so far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code kind;
        // Symbolic links to folders are not descended into.
        if (it->is_directory(kind) && !it->is_symlink(kind)) {
            watchTree(it->path());
        }
    }
}

bool FolderWatcher::changed() {
    if (m_fd < 0) {
        return false;
    }
    bool any = false;
    alignas(inotify_event) std::array<char, 8192> buffer{};
    for (;;) {
        // On a non-blocking descriptor, read returns -1 once the queue is empty, which ends the
        // loop.
        const ssize_t got = ::read(m_fd, buffer.data(), buffer.size());
        if (got <= 0) {
            return any;
        }
        for (ssize_t at = 0; at < got;) {
            inotify_event event{};
            // Each event is a header followed by event.len bytes of name, so records have
            // different sizes. The header is copied out before its fields are used.
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof(inotify_event);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            // The kernel dropped this watch (its folder was deleted or moved away), so its entry
            // is removed; this alone does not count as a change.
            if ((event.mask & IN_IGNORED) != 0) {
                m_watches.erase(event.wd);
                continue;
            }
            any = true;
            // A folder made (or moved in) inside the tree is watched from now on.
            const auto folder = m_watches.find(event.wd);
            if ((event.mask & IN_ISDIR) != 0 && (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0 &&
                folder != m_watches.end() && event.len > 0) {
                watchTree(folder->second / name);
            }
        }
    }
}

}  // namespace pm
