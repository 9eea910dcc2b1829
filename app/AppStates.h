#pragma once

#include <cstdint>

namespace pm {

// Change codes the application broadcasts about itself: the state (its number the argument),
// the edit mode, and the time display.
inline constexpr std::uint32_t kChangeAppState = 0x20001;
inline constexpr std::uint32_t kChangeEditMode = 0x20002;
inline constexpr std::uint32_t kChangeTimeDisplay = 0x40000;

// What the program is doing, as the views see it. The numbers are the ones broadcast with the
// application-state change and stored nowhere else.
enum class AppState : int {
    Idle = 0,
    // Another view holds the program for a moment; the mode text stays as it was.
    Held = 1,
    // The preview plays (its two ways of playing).
    Playing = 2,
    PlayingAlone = 3,
    // An export or a wizard runs: editing and Exit wait for it.
    Busy = 4,
};

inline bool isPlaying(AppState state) {
    return state == AppState::Playing || state == AppState::PlayingAlone;
}

// Whether the whole project or one scene is edited.
enum class EditMode : int {
    Project = 0,
    Scene = 1,
};

}  // namespace pm
