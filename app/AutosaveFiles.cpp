#include "app/AutosaveFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/SystemFolders.h"

namespace pm {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLock = ".lock";
constexpr const char* kCopy = ".mzp";
// A copy restored from an orphan, kept while the project may still read from it, with the note
// of the file it stands for: a crash before the next copy offers it again under that name.
constexpr const char* kRestored = "-restored.mzp";
constexpr const char* kRestoredNote = "-restored.note";
constexpr const char* kNote = ".note";

bool writeNoteFile(const fs::path& note, const std::string& originalPath) {
    fs::path temporary = note;
    temporary += "tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << originalPath << '\n';
        out.flush();
        if (!out) {
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, note, ec);
    return !ec;
}

std::string readNote(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

// True when a session's lock is held by a running editor.
bool lockHeld(const fs::path& lock) {
    const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

}  // namespace

AutosaveFiles::AutosaveFiles(fs::path folder) : m_folder(std::move(folder)) {}

AutosaveFiles::~AutosaveFiles() {
    // Without release() the files stay: that is what a crash leaves, and what the next start
    // offers back. Only the lock goes.
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

fs::path AutosaveFiles::defaultFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const fs::path base = data != nullptr && *data == '/'
                              ? fs::path(data)
                              : fs::path(SystemFolders::home()) / ".local/share";
    return base / "Korvane/Pictomove/autosave";
}

fs::path AutosaveFiles::fileOf(const std::string& session, const char* suffix) const {
    return m_folder / (session + suffix);
}

bool AutosaveFiles::claim(std::string* why) {
    if (m_fd >= 0) {
        return true;
    }
    std::error_code ec;
    fs::create_directories(m_folder, ec);
    fs::permissions(m_folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    // Unique among this program's runs: several sessions may be claimed by one process (tests).
    static std::atomic<unsigned> claimed{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::string session =
        "session-" + std::to_string(::getpid()) + "-" +
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + "-" +
        std::to_string(claimed++);
    const fs::path lock = fileOf(session, kLock);
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (why != nullptr) {
            *why = "cannot create " + lock.string() + ": " + std::strerror(errno);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    m_fd = fd;
    m_session = session;
    return true;
}

fs::path AutosaveFiles::copyPath() const {
    return fileOf(m_session, kCopy);
}

bool AutosaveFiles::writeNote(const std::string& originalPath) {
    return m_fd >= 0 && writeNoteFile(fileOf(m_session, kNote), originalPath);
}

void AutosaveFiles::discardCopy() {
    if (m_fd < 0) {
        return;
    }
    std::error_code ec;
    fs::remove(fileOf(m_session, kCopy), ec);
    fs::remove(fileOf(m_session, kNote), ec);
}

void AutosaveFiles::removeSession(const std::string& session) const {
    std::error_code ec;
    for (const char* suffix : {kCopy, kRestored, kNote, kRestoredNote, kLock}) {
        fs::remove(fileOf(session, suffix), ec);
    }
}

void AutosaveFiles::release() {
    if (m_fd < 0) {
        return;
    }
    removeSession(m_session);
    ::close(m_fd);
    m_fd = -1;
    m_session.clear();
}

std::vector<AutosaveFiles::Orphan> AutosaveFiles::orphans() const {
    std::vector<Orphan> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(m_folder, ec)) {
        const fs::path name = entry.path().filename();
        if (name.extension() != kLock) {
            continue;
        }
        const std::string session = name.stem().string();
        if (session == m_session || lockHeld(entry.path())) {
            continue;
        }
        // The latest copy, else the restored one it was made from, each with its own note.
        fs::path copy = fileOf(session, kCopy);
        fs::path note = fileOf(session, kNote);
        if (!fs::is_regular_file(copy, ec)) {
            copy = fileOf(session, kRestored);
            note = fileOf(session, kRestoredNote);
        }
        if (!fs::is_regular_file(copy, ec)) {
            removeSession(session);  // closed while nothing was unsaved
            continue;
        }
        found.push_back({session, copy, readNote(note), fs::last_write_time(copy, ec)});
    }
    std::sort(found.begin(), found.end(),
              [](const Orphan& a, const Orphan& b) { return a.savedAt > b.savedAt; });
    return found;
}

std::optional<fs::path> AutosaveFiles::adopt(const Orphan& orphan) {
    if (m_fd < 0) {
        return std::nullopt;
    }
    const fs::path kept = fileOf(m_session, kRestored);
    // The note first: a restored copy is never there without the file it stands for.
    if (!writeNoteFile(fileOf(m_session, kRestoredNote), orphan.originalPath)) {
        return std::nullopt;
    }
    std::error_code ec;
    fs::rename(orphan.copy, kept, ec);
    if (ec) {
        return std::nullopt;
    }
    removeSession(orphan.session);
    return kept;
}

void AutosaveFiles::dismiss(const Orphan& orphan) {
    removeSession(orphan.session);
}

}  // namespace pm
