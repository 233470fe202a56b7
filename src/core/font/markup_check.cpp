// Finding the markup faults a text's author would not see otherwise: a colour tag
// such as "|gg0000|" draws black, and a tag without its closing bar hides the rest
// of its line.
#include "font/markup_check.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "font/text_markup.h"
#include "mirvo/levels.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::font {

namespace {

// Texts drawn every frame are checked every frame; only the faults are kept, and
// not without end (a text with a counter in it changes every frame).
constexpr size_t kMostFaultsSaid = 256;

std::mutex g_mutex;
std::unordered_set<std::string> g_said;  // text, '\0', fault

bool developer_mode() {
    const ProgramInterface* prog = runtime::program();
    return prog != nullptr && prog->developer_mode;
}

// The column (1-based, in characters) of byte `at` within its line.
int32_t column_of(const char* text, int32_t at) {
    int32_t column = 1;
    for (int32_t i = at - 1; i >= 0 && text[i] != '\n'; --i)
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) ++column;
    return column;
}

// A colour tag holds an optional '#' and six or eight hexadecimal digits.
bool is_colour(const uint8_t* text, int32_t first, int32_t last) {
    if (first < last && text[first] == '#') ++first;
    const int32_t digits = last - first;
    if (digits != 6 && digits != 8) return false;
    for (int32_t i = first; i < last; ++i)
        if (kHexValues[text[i]] >= 16) return false;
    return true;
}

void say(const char* text, int32_t length, int32_t at, const std::string& fault) {
    const std::string whole(text, static_cast<size_t>(length));
    {
        std::lock_guard lock(g_mutex);
        if (g_said.size() >= kMostFaultsSaid) return;
        if (!g_said.insert(whole + '\0' + fault).second) return;
    }
    // One log line: the text's line breaks are shown as "\n".
    std::string shown;
    for (char c : whole) shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    runtime::Log(MV_LEVEL_WARNING, "Text markup: %s at column %d of \"%s\"; the text is drawn as it reads.",
                 fault.c_str(), column_of(text, at), shown.c_str());
}

}  // namespace

void check_markup(const char* text, int32_t length) {
    if (text == nullptr || length <= 0 || !developer_mode()) return;
    if (std::memchr(text, '|', static_cast<size_t>(length)) == nullptr) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    for (int32_t i = 0; i < length; ++i) {
        if (bytes[i] != kBar) continue;
        if (i + 1 < length && bytes[i + 1] == kBar) {  // "||": a bar of the text
            ++i;
            continue;
        }
        const TagSpan tag = read_tag(bytes, i, length);
        // Texts drawn every frame: the tag's text is copied only for a fault.
        const auto content = [&] { return std::string(text + tag.first, static_cast<size_t>(tag.last - tag.first)); };
        if (tag.next == tag.last) {
            say(text, length, i,
                "the tag \"|" + content() + "\" has no closing '|', so the rest of its line is read as the tag");
        } else if (tag.kind == TagKind::kColour && !is_colour(bytes, tag.first, tag.last)) {
            say(text, length, i,
                "the colour tag \"|" + content() +
                    "|\" is not six or eight hexadecimal digits (RRGGBB or RRGGBBAA); other characters read as 0");
        }
        i = tag.next - 1;
    }
}

void reset_markup_check() {
    std::lock_guard lock(g_mutex);
    g_said.clear();
}

}  // namespace mirvo::font
