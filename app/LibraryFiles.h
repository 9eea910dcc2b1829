#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pm {

class ProgressReporter;

// The template library's files, apart from any window: what a folder holds, and the user's file
// operations on them. Every operation leaves each file whole at its old place or at its new one.
namespace library {

using Path = std::filesystem::path;

// The motion templates right inside a folder (".mzt" in any case), by name; hidden files left
// out. Empty for a folder that cannot be read.
std::vector<Path> templatesIn(const Path& folder);
// The folders right inside a folder, by name; hidden ones left out.
std::vector<Path> foldersIn(const Path& folder);

// What a copy or a move asks the user and tells of; without an answer, Yes and Ignore.
struct Questions {
    // The target exists: true overwrites it, false stops everything (Abort).
    std::function<bool(const Path& target)> overwrite;
    // A file failed (with the system's reason): true goes on with the next (Ignore), false stops.
    std::function<bool(const Path& file, const std::string& reason)> failed;
};
// Copies or moves files into `folder`; the progress advances by one share a file and a cancel
// stops before the next. Returns the files now in `folder`.
std::vector<Path> copyInto(const std::vector<Path>& files, const Path& folder, bool move,
                           const Questions& questions, ProgressReporter* progress = nullptr);
// Deletes the files; `failed` as above. Returns how many went.
int deleteFiles(const std::vector<Path>& files, const Questions& questions);

enum class Rename { Done, Exists, NotAllowed, Cancelled, Failed };
// A file or folder under a new name in its own folder. A name with a separator, or none, is not
// allowed; an existing name is refused. For a file whose extension would change, `confirm`
// asks first (no answer: cancelled).
Rename rename(const Path& from, const std::string& name,
              const std::function<bool()>& confirmExtension = {});
// A new folder in `parent` named "New Folder", or "New Folder (2)" and on when that exists; none
// when it cannot be made.
std::optional<Path> newFolder(const Path& parent, const std::string& name = "New Folder");
// A folder and all it holds; false, with the folder as it was or partly emptied, on a failure.
bool deleteFolder(const Path& folder, std::string* reason = nullptr);
// A library that does not exist yet is made, holding a copy of the shipped templates (a folder
// tree), so that a new user finds it full. False when it cannot be made.
bool ensureLibrary(const Path& root, const Path& shipped);

}  // namespace library
}  // namespace pm
