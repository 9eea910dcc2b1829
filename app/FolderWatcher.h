#pragma once

#include <filesystem>
#include <map>

namespace pm {

// Watches a folder and every folder below it for files added, removed, renamed or written, with
// inotify: a folder made inside later is watched too. The owner polls its descriptor (a socket
// notifier, say) and calls changed() when it is readable. A folder that cannot be watched is not:
// the watcher then reports nothing, and the view is simply not refreshed from outside.
class FolderWatcher {
public:
    explicit FolderWatcher(const std::filesystem::path& folder);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // -1 when nothing could be watched.
    int descriptor() const { return m_fd; }
    // Reads what happened (without blocking); whether anything changed in the tree.
    bool changed();

private:
    void watchTree(const std::filesystem::path& folder);

    int m_fd = -1;
    std::map<int, std::filesystem::path> m_watches;
};

}  // namespace pm
