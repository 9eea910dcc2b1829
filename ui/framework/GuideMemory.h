#pragma once

#include <string>

namespace pm {
class AppRegistry;
}

namespace pm::ui {

// Which guides the user has asked not to see again, kept beside the messages' answers under
// "GUI\Messages\0004": one value per guide topic ("%04x"), and the key's default value switching
// every guide off.
class GuideMemory {
public:
    static constexpr char kKey[] = "GUI\\Messages\\0004";

    explicit GuideMemory(AppRegistry& registry) : m_registry(registry) {}

    bool guidesOn() const;
    void setGuidesOn(bool on);
    // Whether a guide should show now: guides are on and the topic was not put away.
    bool shouldShow(int topic) const;
    void putAway(int topic);
    // Whether any topic was put away (Reset Guide is enabled then).
    bool anyPutAway() const;
    // Brings back every guide put away; whether guides are on stays.
    bool reset();

private:
    AppRegistry& m_registry;
};

}  // namespace pm::ui
