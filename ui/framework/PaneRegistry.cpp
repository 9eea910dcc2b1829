/*
 * Keeps one process-wide map from bar id to view maker; registering an id again replaces its
 * maker, and lookups return a pointer into the map or null.
 */
#include "ui/framework/PaneRegistry.h"

#include <QString>
#include <map>

namespace pm::ui {

namespace {

std::map<int, PaneMaker>& makers() {
    static std::map<int, PaneMaker> registered;
    return registered;
}

}  // namespace

void registerPane(int barId, PaneMaker maker) {
    makers()[barId] = std::move(maker);
}

const PaneMaker* paneMaker(int barId) {
    const auto it = makers().find(barId);
    return it == makers().end() ? nullptr : &it->second;
}

void clearPanes() {
    makers().clear();
}

}  // namespace pm::ui
