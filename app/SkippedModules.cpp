/*
 * Decides which skipped exporter modules to tell the user about, keeping the told module names as
 * newline-separated lines in a user registry value. Stored names whose module loaded this time are
 * dropped first, each skipped entry is returned only when its module is new to that set, and the
 * set is written back sorted on every call.
 */
#include "app/SkippedModules.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "app/AppRegistry.h"

namespace pm {

namespace {

constexpr char kSection[] = "GUI\\Export";
constexpr char kValue[] = "SkippedModules";

// "name.mzx: why" names "name.mzx".
std::string moduleOf(const std::string& entry) {
    // With no ':' in the entry, find gives npos and the whole entry is the name.
    return entry.substr(0, entry.find(':'));
}

}  // namespace

std::vector<std::string> newlySkippedModules(AppRegistry& registry,
                                             const std::vector<std::string>& skipped,
                                             const std::vector<std::string>& loaded) {
    std::set<std::string> told;
    std::istringstream stored(
        registry.readString(AppRegistry::Root::User, kSection, kValue).value_or(""));
    for (std::string name; std::getline(stored, name);) {
        if (!name.empty() && std::find(loaded.begin(), loaded.end(), name) == loaded.end()) {
            told.insert(name);
        }
    }
    std::vector<std::string> fresh;
    for (const std::string& entry : skipped) {
        // insert fails for a module told before or met earlier in this same list, so two entries
        // for one module yield only the first.
        if (told.insert(moduleOf(entry)).second) {
            fresh.push_back(entry);
        }
    }
    std::string keep;
    for (const std::string& name : told) {
        keep += name + "\n";
    }
    // Written even when nothing is new; an empty set writes an empty string.
    registry.writeString(kSection, kValue, keep);
    return fresh;
}

}  // namespace pm
