// The console panel. The log history is read under PRINT and only the lines that
// fit are copied out; drawing (which may log) happens after the lock is left.
#include "console/console_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <numbers>
#include <vector>

#include "console/console_state.h"
#include "console/overlay_draw.h"
#include "font/text_state.h"
#include "mirvo/keys.h"
#include "mirvo/levels.h"
#include "platform/input_state.h"
#include "render/draw_state.h"
#include "render/primitives.h"
#include "render/render_states.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::console {

namespace {

constexpr size_t kLineLimit = 511;  // highlighted lines fit a 512-byte line
// Colour codes read between bars by the text drawing; literal bars in log text are doubled so they
// are not taken as codes.
constexpr const char* kHighlightOn = "|#1199ff|";
constexpr const char* kHighlightOff = "|#ffffff|";

// A copy of the fields drawn for one log entry, so drawing needs no access to the history.
struct ShownLine {
    int32_t level;
    int32_t line;
    int32_t hour;
    int32_t minute;
    std::string thread;
    std::string text;
};

void level_colour(int32_t level) {
    switch (level) {
        case MV_LEVEL_WARNING:
            set_colour(1.0f, 1.0f, 0.0f);
            break;
        case MV_LEVEL_ERROR:
            set_colour(1.0f, 0.0f, 0.0f);
            break;
        case MV_LEVEL_SYSTEM:
            set_colour(0.0f, 1.0f, 0.0f);
            break;
        default:
            set_colour(1.0f, 1.0f, 1.0f);
            break;
    }
}

// A plain case-sensitive substring test; an empty filter lists every entry.
bool matches(const runtime::LogEntry& entry, const std::string& filter) {
    return filter.empty() || entry.text.find(filter) != std::string::npos;
}

// The pointer held on the scroll track picks the scroll directly.
void scroll_by_pointer(ConsoleState& console, float width, int32_t visible, int32_t count) {
    // Acts only while the left button is held within 58 pixels of the right edge.
    if (platform::stored_input_state(MV_MOUSE_BUTTON_LEFT) == 0 || visible <= 0) return;
    if (static_cast<float>(platform::stored_input_state(MV_MOUSE_X)) < width - 58.0f) return;
    const float y = static_cast<float>(platform::stored_input_state(MV_MOUSE_Y));
    // The top of the track is the oldest end: y 0 scrolls fully back and y equal to visible shows
    // the newest; e.g. visible 400, y 100 and 200 entries give scroll 150, which draw_console then
    // clamps.
    const float fraction = std::clamp(1.0f - y / static_cast<float>(visible), 0.0f, 1.0f);
    console.scroll = static_cast<int32_t>(fraction * static_cast<float>(count));
}

void draw_history_line(Font* font, const ShownLine& line, const std::string& filter, float y,
                       float alpha) {
    char number[16];
    char time[16];
    // %.4d pads the line number to four digits with zeros.
    std::snprintf(number, sizeof number, "#%.4d: ", line.line);
    std::snprintf(time, sizeof time, "[%.2d:%.2d]", line.hour, line.minute);
    // Appended piece by piece: GCC 12 at -O3 warns falsely about "literal" + string&&.
    std::string thread = "[";
    thread += escape_bars(line.thread);
    thread += "]>";
    // The thread tag is measured at full size but drawn at 0.9, so the message starts at 0.9 times
    // its width past x 110; e.g. width 100 gives x 210.
    const float thread_width = text_width(font, thread);
    render::SetAlpha(alpha);
    level_colour(line.level);
    font::SetTextTransform(0.9f, 0.9f, 0.0f);
    draw_text(font, 10.0f, y, number);
    draw_text(font, 60.0f, y, time);
    draw_text(font, 110.0f, y, thread);
    font::SetTextTransform(1.0f, 1.0f, 0.0f);
    const float x = std::trunc(0.9f * thread_width + 110.0f) + 10.0f;
    draw_text(font, x, y, highlighted(line.text, filter));
}

}  // namespace

std::string highlighted(const std::string& text, const std::string& filter) {
    std::string out;
    // Appends as much of `plain` as fits, bars doubled (never half a pair).
    auto append = [&out](const std::string& plain) {
        for (char c : plain) {
            // A bar needs two bytes; the first character that would pass the limit ends the
            // append, so later, shorter characters are not squeezed in.
            if (out.size() + (c == '|' ? 2 : 1) > kLineLimit) return;
            out += c;
            if (c == '|') out += '|';
        }
    };
    size_t from = 0;
    // Each match is copied with the escaped text before it and wrapped in the colour codes; a pair
    // that would pass kLineLimit ends the loop, and everything from there on is appended plain.
    if (!filter.empty()) {
        const std::string marked = std::string(kHighlightOn) + escape_bars(filter) + kHighlightOff;
        for (size_t at = text.find(filter); at != std::string::npos; at = text.find(filter, from)) {
            const std::string before = escape_bars(text.substr(from, at - from));
            if (out.size() + before.size() + marked.size() > kLineLimit) break;
            out += before;
            out += marked;
            from = at + filter.size();
        }
    }
    // The text after the last match, or all of it with no filter, as much as fits.
    append(text.substr(from));
    return out;
}

void draw_console() {
    ConsoleState& console = console_state();
    if (!console_enabled() || console.fade <= 0.0f) return;
    // Eased slide: fade 0.5 gives sin(pi/4), about 0.71, so the panel moves quickly at first and
    // slows near fully down.
    const float f = std::sin(console.fade * std::numbers::pi_v<float> * 0.5f);
    const ParameterBlock& applied = runtime::core().applied_parameters;
    const auto width = static_cast<float>(applied.width);
    const auto height = static_cast<float>(applied.height);
    Font* font = console_font();
    const int32_t line = line_height(font);

    font::SetTextAlignment(0);
    font::SetTextWrapWidth(0.0f);
    font::SetTextTransform(1.0f, 1.0f, 0.0f);
    set_colour(1.0f, 1.0f, 1.0f);
    const auto panel = static_cast<int32_t>(0.8f * height);
    const int32_t area = panel - line - 2;
    const auto visible = static_cast<int32_t>(static_cast<float>(area) * f);
    // bottom is the panel's current lower edge; the command line sits one line above it, and
    // history lines stack upward from first_line_y.
    const float bottom = static_cast<float>(panel) * f;
    const float input_y = bottom - static_cast<float>(line);
    const float first_line_y = input_y - 2.0f - static_cast<float>(line);

    // Under PRINT: the number of lines listed, the scroll they allow, and copies of
    // the lines that fit on the panel.
    int32_t count = 0;
    std::vector<ShownLine> shown;
    // The typed command line is also the history filter.
    const std::string filter = console.input;
    runtime::read_log_history([&](const std::deque<runtime::LogEntry>& history) {
        std::vector<int32_t> listed;
        listed.reserve(history.size());
        for (size_t i = 0; i < history.size(); ++i)
            if (matches(history[i], filter)) listed.push_back(static_cast<int32_t>(i));
        count = static_cast<int32_t>(listed.size());
        scroll_by_pointer(console, width, visible, count);
        console.scroll = std::max(0, std::min(console.scroll, count - area / line));
        // Walks from the newest line not scrolled off towards older ones and stops once a line
        // would lie wholly above the top edge.
        for (int32_t n = count - console.scroll - 1; n >= 0; --n) {
            const float y =
                first_line_y - static_cast<float>(line) * static_cast<float>(shown.size());
            if (y + static_cast<float>(line) <= 0.0f) break;
            const runtime::LogEntry& entry =
                history[static_cast<size_t>(listed[static_cast<size_t>(n)])];
            shown.push_back(
                {entry.level, entry.line, entry.hour, entry.minute, entry.thread_name, entry.text});
        }
    });

    render::SetBlendMode(0);
    set_colour(0.2f, 0.3f, 0.5f);
    render::SetAlpha(0.6f * f);
    render::FillRect(0.0f, 0.0f, width, bottom);
    render::SetAlpha(0.9f * f);
    render::FillRect(width - 8.0f, 0.0f, 8.0f, static_cast<float>(visible));
    set_colour(1.0f, 1.0f, 1.0f);
    render::SetAlpha(f);
    render::FillRect(0.0f, bottom, width, 2.0f);
    render::FillRect(width - 8.0f, 0.0f, 1.0f, static_cast<float>(visible));
    // The thumb's length is the share of listed lines that fit, at least 4 pixels, and it rises
    // from the track's bottom as scroll grows; e.g. visible 400 with 28 of 100 shown gives 112,
    // and scroll 72 puts it at 0.
    if (count > 0 && visible > 0) {
        const float shown_part =
            std::min(1.0f, static_cast<float>(area / line) / static_cast<float>(count));
        const float thumb = std::max(4.0f, shown_part * static_cast<float>(visible));
        const float fraction = static_cast<float>(console.scroll) / static_cast<float>(count);
        const float thumb_y =
            std::max(0.0f, static_cast<float>(visible) * (1.0f - fraction) - thumb);
        set_colour(0.5f, 0.6f, 0.9f);
        render::FillRect(width - 7.0f, thumb_y, 7.0f, thumb);
    }

    // The command line, its caret and the separator above it.
    set_colour(1.0f, 1.0f, 1.0f);
    draw_text(font, 10.0f, input_y, escape_bars(console.input));
    const size_t caret_at =
        std::min(static_cast<size_t>(std::max(console.cursor, 0)), console.input.size());
    // The caret's x is the width of the escaped text before it, measured the same way the line is
    // drawn.
    const float caret_x = 10.0f + text_width(font, escape_bars(console.input.substr(0, caret_at)));
    // blink runs from 0 to 1, so the caret fades out over each cycle.
    render::SetAlpha((1.0f - console.blink) * f);
    render::FillRect(caret_x, input_y + 1.0f, 2.0f, static_cast<float>(line - 3));
    render::SetAlpha(0.75f * f);
    render::FillRect(0.0f, input_y - 2.0f, width, 1.0f);

    // Drawn from the copies, after the history read has returned.
    for (size_t i = 0; i < shown.size(); ++i)
        draw_history_line(font, shown[i], filter,
                          first_line_y - static_cast<float>(line) * static_cast<float>(i), f);
    set_colour(1.0f, 1.0f, 1.0f);
    render::SetAlpha(1.0f);
}

}  // namespace mirvo::console
