/*
 * Turns failure codes into message texts through the string table, and keeps the first failure
 * since the last clear beside the first serious one. One mutex guards every field, so workers on
 * any thread can report while the command that started the operation reads and clears. The getters
 * return copies taken under the lock.
 */
#include "core/ErrorInfo.h"

#include "core/MessageIds.h"
#include "core/StringTable.h"

namespace pm {

namespace {}

std::string ErrorInfo::textFor(std::uint32_t code, std::initializer_list<TextArg> args,
                               std::string_view extra) {
    // Only the low 16 bits pick the text, so kSerious and any other high bits are ignored here; an
    // id below kInternalError is raised to it.
    int id = static_cast<int>(code & 0xFFFFu);
    if (id < msg::kInternalError) {
        id = msg::kInternalError;
    }
    const char* format = strings::find(id);
    // When the table has no format for the id, the text shows the whole code in hex instead.
    std::string text =
        format ? formatText(format, args) : formatText("Unknown Error Value: %8x", {textArg(code)});
    if (!extra.empty()) {
        text += "\n\n";
        text += extra;
    }
    return text;
}

int ErrorInfo::report(std::uint32_t code, std::initializer_list<TextArg> args,
                      std::string_view extra) {
    // Success leaves the record and the lock untouched.
    if (code == 0) {
        return 1;
    }
    // The text is built before locking, so formatting never holds the mutex.
    const std::string text = textFor(code, args, extra);
    std::lock_guard lock(m_mutex);
    if ((code & kSerious) && m_seriousCode == 0) {
        m_seriousCode = code;
        m_seriousText = text;
    }
    // Only the first report after a clear fills the main record; later ones are dropped, apart
    // from the first serious one kept above.
    if (m_code == 0) {
        m_code = code;
        m_text = m_seriousCode != 0 ? m_seriousText : text;
        m_detail = extra;
    }
    return 0;
}

void ErrorInfo::clear() {
    std::lock_guard lock(m_mutex);
    m_code = 0;
    m_text.clear();
    m_detail.clear();
    m_seriousCode = 0;
    m_seriousText.clear();
}

bool ErrorInfo::hasFailure() const {
    std::lock_guard lock(m_mutex);
    return m_code != 0;
}

bool ErrorInfo::hasSerious() const {
    std::lock_guard lock(m_mutex);
    return m_seriousCode != 0;
}

std::uint32_t ErrorInfo::code() const {
    std::lock_guard lock(m_mutex);
    return m_code;
}

std::string ErrorInfo::text() const {
    std::lock_guard lock(m_mutex);
    return m_text;
}

std::string ErrorInfo::detail() const {
    std::lock_guard lock(m_mutex);
    return m_detail;
}

std::uint32_t ErrorInfo::seriousCode() const {
    std::lock_guard lock(m_mutex);
    return m_seriousCode;
}

std::string ErrorInfo::seriousText() const {
    std::lock_guard lock(m_mutex);
    return m_seriousText;
}

}  // namespace pm
