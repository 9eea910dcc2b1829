/*
 * Keeps, in the user's registry, whether guides show at all and which guide topics were put away.
 * The key's default value means guides are off, whatever number it holds, and each named value is
 * one topic put away; reset deletes only the named values.
 */
#include "ui/framework/GuideMemory.h"

#include <cstdio>
#include <vector>

#include "app/AppRegistry.h"
#include "store/StoreKey.h"

namespace pm::ui {

namespace {

using Root = AppRegistry::Root;

// Only the low 16 bits count, as four lowercase hex digits: topic 26 gives "001a", 0x12345 gives
// "2345".
std::string topicName(int topic) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(topic) & 0xFFFF);
    return text;
}

// The names of the values put away (every value but the default).
std::vector<std::string> topicValues(const StoreKeyPtr& key) {
    std::vector<std::string> names;
    char name[64];
    // Stops at the first index valueName answers with 0; a null key gives no names.
    for (int i = 0; key && key->valueName(i, name, sizeof name) > 0; ++i) {
        if (name[0] != '\0') {
            names.emplace_back(name);
        }
    }
    return names;
}

}  // namespace

bool GuideMemory::guidesOn() const {
    // Only the default value's presence matters, not its number.
    return !m_registry.readDword(Root::User, kKey, "").has_value();
}

void GuideMemory::setGuidesOn(bool on) {
    if (on) {
        m_registry.deleteUserValue(kKey, "");
    } else {
        m_registry.writeDword(kKey, "", 1);
    }
}

bool GuideMemory::shouldShow(int topic) const {
    return guidesOn() && !m_registry.readDword(Root::User, kKey, topicName(topic)).has_value();
}

void GuideMemory::putAway(int topic) {
    m_registry.writeDword(kKey, topicName(topic), 1);
}

bool GuideMemory::anyPutAway() const {
    return !topicValues(m_registry.openUserKey(kKey, false)).empty();
}

bool GuideMemory::reset() {
    // Opened with creation allowed; false if even that fails.
    const StoreKeyPtr key = m_registry.openUserKey(kKey, true);
    if (!key) {
        return false;
    }
    // Named values only, so the default value, and with it guides being off, stays.
    for (const std::string& name : topicValues(key)) {
        key->deleteValue(name);
    }
    return m_registry.flushUser();
}

}  // namespace pm::ui
