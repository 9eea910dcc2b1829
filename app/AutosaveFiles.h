#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pm {

// The editor's autosaved copies. Each running editor claims a session in the folder: a lock file
// it holds with flock while it runs, a copy of its project with unsaved changes, and a note of the
// file the copy stands for. A clean close removes them. A session whose lock is free but whose
// copy is still there ended without closing (a crash, a power cut): its copy is an orphan that
// the next start offers to restore. The user's own project file is never written here.
class AutosaveFiles {
public:
    struct Orphan {
        std::string session;
        std::filesystem::path copy;
        // The project file the copy stands for; empty for a project never saved.
        std::string originalPath;
        std::filesystem::file_time_type savedAt;
    };

    explicit AutosaveFiles(std::filesystem::path folder);
    ~AutosaveFiles();
    AutosaveFiles(const AutosaveFiles&) = delete;
    AutosaveFiles& operator=(const AutosaveFiles&) = delete;

    // $XDG_DATA_HOME (or ~/.local/share) followed by Korvane/Pictomove/autosave.
    static std::filesystem::path defaultFolder();

    // Makes the folder (this user's only) and takes a session of its own; false with the reason.
    bool claim(std::string* why = nullptr);
    bool claimed() const { return m_fd >= 0; }
    const std::filesystem::path& folder() const { return m_folder; }

    // Where this session writes its copy; the note must follow each copy.
    std::filesystem::path copyPath() const;
    bool writeNote(const std::string& originalPath);
    // Forgets this session's copy and note (the project was saved, closed or replaced); a copy
    // kept by adopt() stays until release.
    void discardCopy();
    // A clean close: removes every file of the session and gives the lock up.
    void release();

    // Copies left by sessions that ended without closing, newest first.
    std::vector<Orphan> orphans() const;
    // Makes an orphan's copy this session's until release (a restored project reads its embedded
    // pictures from it), with the note of the file it stands for, so that a crash before the next
    // copy offers it again under that name; returns where it now is, none when it cannot be moved.
    std::optional<std::filesystem::path> adopt(const Orphan& orphan);
    // Deletes an orphan's files.
    void dismiss(const Orphan& orphan);

private:
    std::filesystem::path fileOf(const std::string& session, const char* suffix) const;
    void removeSession(const std::string& session) const;

    std::filesystem::path m_folder;
    std::string m_session;
    int m_fd = -1;
};

}  // namespace pm
