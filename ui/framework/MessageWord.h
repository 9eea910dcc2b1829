#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace pm {
class AppRegistry;
}

namespace pm::ui {

// What a message identifier word says: the string id of the text (also the name its answer is
// kept under), the kind, and the buttons. The flags word beside it chooses the default button and
// whether the message always shows.
struct MessageWord {
    enum class Kind { Question = 0, Warning = 1, Error = 2, Info = 3, Guide = 4 };
    // Button answers, as the buttons' ids.
    static constexpr int kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6,
                         kNo = 7, kHelp = 9;
    static constexpr std::uint32_t kAlwaysShow = 1;
    // The parts a word is built from: the kind (bits 16 to 19) and the buttons (bits 20 to 26).
    static constexpr std::uint32_t kWarningKind = 1u << 16, kErrorKind = 2u << 16,
                                   kInfoKind = 3u << 16;
    static constexpr std::uint32_t kOkButton = 1u << 20, kCancelButton = 1u << 21,
                                   kYesButton = 1u << 22, kNoButton = 1u << 23,
                                   kAbortButton = 1u << 24, kRetryButton = 1u << 25,
                                   kIgnoreButton = 1u << 26;

    std::uint32_t word = 0;

    int textId() const { return static_cast<int>(word & 0xFFFF); }
    Kind kind() const { return static_cast<Kind>((word >> 16) & 0xF); }
    // The buttons in the order they stand: OK, Yes, Abort, Retry, Ignore, Cancel, No, Help; one OK
    // when the word names none of the first seven.
    std::vector<int> buttons() const;
    bool hasDetails() const { return (word >> 29) & 1; }
    // The button the flags make the default; none leaves the first button the default and the
    // pressed one the answer a ticked "don't show" box keeps.
    static std::optional<int> defaultButton(std::uint32_t flags);
};

// The answers kept for messages the user asked not to see again, under "GUI\Messages\%04x" (the
// kind) of the program's key, one value "%04x" (the text id) each; bit 31 marks a kept answer.
class MessageMemory {
public:
    explicit MessageMemory(AppRegistry& registry) : m_registry(registry) {}

    // The answer to give without showing the message; nothing when it must show.
    std::optional<int> answerWithoutAsking(MessageWord message, std::uint32_t flags) const;
    // Stores the answer of one showing and returns it.
    int remember(MessageWord message, std::uint32_t flags, int pressed, bool dontShowAgain);
    // Whether any warning, error or info answer is kept (Reset Messages is enabled then). Read
    // from the registry again only once an answer was kept or forgotten somewhere in the program,
    // by this memory or any other, so that a window may ask at every refresh.
    bool anyKept() const;
    // Forgets the answers of warnings, errors and infos; guides keep theirs.
    bool reset();

private:
    AppRegistry& m_registry;
    mutable std::optional<bool> m_kept;
    mutable std::uint64_t m_keptAt = 0;
};

}  // namespace pm::ui
