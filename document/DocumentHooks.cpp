/*
 * Remembers the project file's path and answers a missing-file search by moving the lost file's
 * name into that file's folder.
 */
#include "document/DocumentHooks.h"

#include <filesystem>

namespace pm {

void DocumentHooks::setDocumentPath(const std::string& path) {
    m_documentPath = path;
}

bool DocumentHooks::besideFile(const std::string& file, std::string& path) {
    // Stored paths may come from another system and use either separator.
    const auto slash = path.find_last_of("/\\");
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    if (leaf.empty()) {
        return false;
    }
    // For example, a stored "C:\pics\a.png" beside "/work/show.pm" becomes "/work/a.png".
    path = (std::filesystem::path(file).parent_path() / leaf).string();
    return true;
}

std::int32_t DocumentHooks::searchForMissingFile(std::string& path) {
    return !m_documentPath.empty() && besideFile(m_documentPath, path) ? 1 : 0;
}

}  // namespace pm
