/*
 * Gives a program without a user interface its answers. Broadcasts pass on, and the refresh,
 * undo-name and path calls do nothing. The missing-file questions give up, and the search offers
 * the path as it stands.
 */
#include "core/HostHooks.h"

namespace pm {

std::int32_t HostHooks::onNotification(std::uint32_t, ChangeArgument) {
    return 0;
}

void HostHooks::requestPreviewRefresh() {}

void HostHooks::showUndoNames(const std::optional<std::string>&,
                              const std::optional<std::string>&) {}

void HostHooks::setDocumentPath(const std::string&) {}

std::int32_t HostHooks::askForMissingImage(const std::string&, const std::string&,
                                           std::string& path) {
    // An empty path tells the caller the user gave up.
    path.clear();
    return 0;
}

std::int32_t HostHooks::searchForMissingFile(std::string&) {
    // Non-zero says the unchanged path is worth trying.
    return 1;
}

void HostHooks::forgetSearchFolder() {}

std::int32_t HostHooks::askForMissingSound(const std::string&, const std::string&,
                                           std::string& path) {
    path.clear();
    return 0;
}

}  // namespace pm
