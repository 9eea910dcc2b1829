/*
 * Decodes the message identifier word and the flags word, and keeps the user's "don't show again"
 * answers in the user registry. MessageMemory reads and writes one value per text id under one key
 * per kind. A process-wide counter is bumped on every write or reset by any memory. While it is
 * unchanged, anyKept reuses its last registry scan.
 */
#include "ui/framework/MessageWord.h"

#include <atomic>
#include <cstdio>
#include <string>

#include "app/AppRegistry.h"
#include "store/StoreKey.h"

namespace pm::ui {

namespace {

// Set in a stored value when the answer is kept; the low 16 bits hold the answer itself.
constexpr std::uint32_t kKept = 0x80000000u;

// Counts the answers kept and forgotten in this run, by any memory.
std::atomic<std::uint64_t>& answersChanged() {
    // Atomic and shared by every MessageMemory. Because it starts at 1, it never matches a fresh
    // memory's m_keptAt of 0.
    static std::atomic<std::uint64_t> count{1};
    return count;
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xFFFF);
    return text;
}

// E.g. a warning gives "GUI\Messages\0001".
std::string kindKey(MessageWord message) {
    return "GUI\\Messages\\" + hex4(static_cast<unsigned>(message.kind()));
}

}  // namespace

std::vector<int> MessageWord::buttons() const {
    // Bit, answer: in the order the buttons stand.
    const std::pair<int, int> order[] = {{20, kOk},     {22, kYes},    {24, kAbort}, {25, kRetry},
                                         {26, kIgnore}, {21, kCancel}, {23, kNo},    {28, kHelp}};
    std::vector<int> out;
    bool any = false;
    for (const auto& [bit, answer] : order) {
        if ((word >> bit) & 1) {
            out.push_back(answer);
            // Only the seven answer buttons count. A word with just the Help bit gives {kOk,
            // kHelp}, and Cancel plus Yes gives {kYes, kCancel}.
            any = any || bit <= 26;
        }
    }
    if (!any) {
        out.insert(out.begin(), kOk);
    }
    return out;
}

std::optional<int> MessageWord::defaultButton(std::uint32_t flags) {
    // Bits 4 to 7 choose the default. E.g. flags 0x30 give choice 3 and so kYes, while choices 8
    // to 15 fall back to OK.
    const unsigned choice = (flags >> 4) & 0xF;
    const int answers[] = {0, kOk, kCancel, kYes, kNo, kAbort, kRetry, kIgnore};
    if (choice == 0) {
        return std::nullopt;
    }
    return choice < 8 ? answers[choice] : kOk;
}

std::optional<int> MessageMemory::answerWithoutAsking(MessageWord message,
                                                      std::uint32_t flags) const {
    if (flags & MessageWord::kAlwaysShow) {
        return std::nullopt;
    }
    using Root = AppRegistry::Root;
    // A default value on the kind's key switches the whole kind off.
    if (m_registry.readDword(Root::User, kindKey(message), "")) {
        // The default value's presence alone switches the kind off, whatever number it holds. The
        // answer is then the flags' default, or OK.
        return MessageWord::defaultButton(flags).value_or(MessageWord::kOk);
    }
    const auto kept = m_registry.readDword(Root::User, kindKey(message), hex4(message.textId()));
    // A value without the kept bit only records a past answer, so the message still shows.
    if (kept && (*kept & kKept)) {
        return static_cast<int>(*kept & 0xFFFF);
    }
    return std::nullopt;
}

int MessageMemory::remember(MessageWord message, std::uint32_t flags, int pressed,
                            bool dontShowAgain) {
    const bool offered = !(flags & MessageWord::kAlwaysShow);
    std::uint32_t value = static_cast<std::uint32_t>(pressed) & 0xFFFF;
    if (offered && dontShowAgain) {
        const int answer = MessageWord::defaultButton(flags).value_or(pressed);
        value = (static_cast<std::uint32_t>(answer) & 0xFFFF) | kKept;
    }
    // A message of no string id (a plug-in's own text) has no name to keep its answer under.
    if (message.textId() != 0) {
        m_registry.writeDword(kindKey(message), hex4(message.textId()), value);
        ++answersChanged();
    }
    return static_cast<int>(value & 0xFFFF);
}

bool MessageMemory::anyKept() const {
    const std::uint64_t now = answersChanged().load();
    if (m_kept && m_keptAt == now) {
        return *m_kept;
    }
    m_keptAt = now;
    m_kept = false;
    // Only kinds 1 to 3 are scanned. Any value found there counts, kept bit or not, and the scan
    // stops at the first kind that has one.
    for (int kind = 1; kind <= 3 && !*m_kept; ++kind) {
        const StoreKeyPtr key = m_registry.openUserKey("GUI\\Messages\\" + hex4(kind), false);
        char name[64];
        m_kept = key && key->valueName(0, name, sizeof name) > 0;
    }
    return *m_kept;
}

bool MessageMemory::reset() {
    const StoreKeyPtr messages = m_registry.openUserKey("GUI\\Messages", true);
    if (!messages) {
        return false;
    }
    for (int kind = 1; kind <= 3; ++kind) {
        messages->deleteChild(hex4(kind));
    }
    // The bump makes every memory's anyKept scan again. Kind keys 0 and 4 are left as they are.
    ++answersChanged();
    return m_registry.flushUser();
}

}  // namespace pm::ui
