/*
 * Lists and changes the template library's files through std::filesystem, using the error_code
 * forms of its calls. Failures therefore come back as values, which the functions turn into
 * results or pass to the Questions callbacks. Listings go through entries, which skips hidden
 * names and sorts by path. copyInto walks the files in order and lets overwrite, failed and the
 * progress reporter stop the walk. Moves go through moveFile, which falls back to copy-then-remove
 * across disks.
 */
#include "app/LibraryFiles.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "core/ProgressReporter.h"

namespace pm::library {

namespace {

bool hidden(const Path& path) {
    // An empty filename, as for a path ending in a separator, counts as hidden, as does any name
    // starting with a dot.
    const std::string name = path.filename().string();
    return name.empty() || name.front() == '.';
}

std::string lower(std::string s) {
    for (char& c : s) {
        // The cast to unsigned char keeps negative char values away from std::tolower, which does
        // not accept them.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return s;
}

template <typename Keep>
std::vector<Path> entries(const Path& folder, Keep keep) {
    std::vector<Path> found;
    std::error_code error;
    // A construction or increment that fails ends the walk, so an unreadable folder gives an empty
    // list.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (!hidden(it->path()) && keep(*it)) {
            found.push_back(it->path());
        }
    }
    // All entries share one folder, so sorting whole paths sorts them by name.
    std::sort(found.begin(), found.end());
    return found;
}

// Moves a file: a rename when both places are on one disk, else a copy under a temporary name
// beside the target that is then renamed into place, and only then the source removed; a
// failure on the way leaves the source where it was.
bool moveFile(const Path& from, const Path& to, std::error_code& error) {
    std::filesystem::rename(from, to, error);
    if (!error) {
        return true;
    }
    // Only a cross-disk failure falls back to copying; any other rename error is returned as it
    // is.
    if (error != std::errc::cross_device_link) {
        return false;
    }
    error.clear();
    // The partial name starts with a dot, so entries never lists a half-copied file.
    const Path partial = to.parent_path() / ("." + to.filename().string() + ".part");
    std::filesystem::copy_file(from, partial, std::filesystem::copy_options::overwrite_existing,
                               error);
    if (!error) {
        std::filesystem::rename(partial, to, error);
    }
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return false;
    }
    std::filesystem::remove(from, error);
    // Both copies are there when the source would not go: nothing is lost.
    error.clear();
    return true;
}

}  // namespace

std::vector<Path> templatesIn(const Path& folder) {
    return entries(folder, [](const std::filesystem::directory_entry& e) {
        std::error_code error;
        // The extension is compared lowercased, so "Walk.MZT" counts.
        return e.is_regular_file(error) && lower(e.path().extension().string()) == ".mzt";
    });
}

std::vector<Path> foldersIn(const Path& folder) {
    return entries(folder, [](const std::filesystem::directory_entry& e) {
        std::error_code error;
        return e.is_directory(error);
    });
}

std::vector<Path> copyInto(const std::vector<Path>& files, const Path& folder, bool move,
                           const Questions& questions, ProgressReporter* progress) {
    std::vector<Path> done;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Path& file = files[i];
        const Path target = folder / file.filename();
        std::error_code error;
        // The same file already at the target counts as done without copying. For a target that
        // does not exist yet, equivalent reports an error, which is cleared next.
        if (std::filesystem::equivalent(file, target, error)) {
            done.push_back(target);  // already there
            continue;
        }
        error.clear();
        // The question is asked only when the target exists and a callback is set. An answer of
        // false stops the whole run before this file; with no callback the target is overwritten.
        if (std::filesystem::exists(target, error) && questions.overwrite &&
            !questions.overwrite(target)) {
            break;
        }
        error.clear();
        bool ok = false;
        if (move) {
            ok = moveFile(file, target, error);
        } else {
            ok = std::filesystem::copy_file(
                file, target, std::filesystem::copy_options::overwrite_existing, error);
            if (ok) {
                // A copy is the user's to change, whatever the source was.
                std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::add, error);
                // A failed permission change does not fail the copy.
                error.clear();
            }
        }
        if (ok) {
            done.push_back(target);
        } else if (questions.failed && !questions.failed(file, error.message())) {
            break;
        }
        if (progress != nullptr &&
            !progress->setFraction(100.0 * static_cast<double>(i + 1) / files.size())) {
            break;
        }
    }
    return done;
}

int deleteFiles(const std::vector<Path>& files, const Questions& questions) {
    int deleted = 0;
    for (const Path& file : files) {
        std::error_code error;
        // remove returns false without an error when the file was not there.
        if (std::filesystem::remove(file, error) && !error) {
            ++deleted;
            continue;
        }
        if (!error) {
            // That case gets a reason of its own, so failed receives a message for every file that
            // did not go.
            error = std::make_error_code(std::errc::no_such_file_or_directory);
        }
        if (questions.failed && !questions.failed(file, error.message())) {
            break;
        }
    }
    return deleted;
}

Rename rename(const Path& from, const std::string& name,
              const std::function<bool()>& confirmExtension) {
    // Empty names, dot names, either separator and an embedded NUL are refused before the disk is
    // touched.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of("/\\") != std::string::npos || name.find('\0') != std::string::npos) {
        return Rename::NotAllowed;
    }
    const Path to = from.parent_path() / name;
    // An unchanged name is reported done without a rename.
    if (to == from) {
        return Rename::Done;
    }
    std::error_code error;
    // A change of case only is the same file on some disks, not a clash.
    if (std::filesystem::exists(to, error) && !std::filesystem::equivalent(from, to, error)) {
        return Rename::Exists;
    }
    std::error_code kind;
    // The extension question applies only to regular files and ignores case: "a.mzt" to "a.txt"
    // asks, while "a.mzt" to "b.MZT" does not. Without confirmExtension the rename is cancelled.
    if (std::filesystem::is_regular_file(from, kind) &&
        lower(from.extension().string()) != lower(to.extension().string()) &&
        (!confirmExtension || !confirmExtension())) {
        return Rename::Cancelled;
    }
    error.clear();
    std::filesystem::rename(from, to, error);
    return error ? Rename::Failed : Rename::Done;
}

std::optional<Path> newFolder(const Path& parent, const std::string& name) {
    // Names are tried from the plain name through "(999)", and the first free one is created. A
    // failed creation ends the search instead of trying the next name.
    for (int n = 1; n < 1000; ++n) {
        const Path folder = parent / (n == 1 ? name : name + " (" + std::to_string(n) + ")");
        std::error_code error;
        if (std::filesystem::exists(folder, error)) {
            continue;
        }
        if (std::filesystem::create_directory(folder, error) && !error) {
            return folder;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

bool deleteFolder(const Path& folder, std::string* reason) {
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    // reason is written only on failure, and only when it was given.
    if (error && reason != nullptr) {
        *reason = error.message();
    }
    return !error;
}

bool ensureLibrary(const Path& root, const Path& shipped) {
    std::error_code error;
    // An existing root is used as it is and counts only if it is a folder; nothing is copied into
    // it.
    if (std::filesystem::exists(root, error)) {
        return std::filesystem::is_directory(root, error);
    }
    std::filesystem::create_directories(root, error);
    if (error) {
        return false;
    }
    // Without a shipped folder, the new library stays empty and the result is still true.
    // skip_existing leaves anything already in root untouched.
    if (std::filesystem::is_directory(shipped, error)) {
        std::filesystem::copy(
            shipped, root,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing,
            error);
        // The build's stamp is no template.
        std::filesystem::remove(root / ".made", error);
    }
    return true;
}

}  // namespace pm::library
