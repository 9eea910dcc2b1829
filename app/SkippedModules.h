#pragma once

#include <string>
#include <vector>

namespace pm {

class AppRegistry;

// The exporter modules that did not load, told to the user once: the entries ("name: why") whose
// module was not reported before, each kept as reported (user value "SkippedModules" of
// "GUI\Export"). A module that loads again is forgotten, so that a later failure is told anew.
std::vector<std::string> newlySkippedModules(AppRegistry& registry,
                                             const std::vector<std::string>& skipped,
                                             const std::vector<std::string>& loaded);

}  // namespace pm
