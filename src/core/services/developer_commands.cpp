// Emulated advertisements (a placeholder area the frame draws) and social services
// that are always available.
#include "services/developer_commands.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core_state.h"
#include "runtime/log.h"
#include "services/ad_placeholder.h"

namespace mirvo::services {

namespace {

bool is(const char* text, const char* expected) { return std::strcmp(text, expected) == 0; }

// A decimal integer, kept inside the 32-bit range; text that is no number gives 0.
int32_t integer_of(const std::string& text) {
    errno = 0;
    // strtoll reads a leading decimal, so "12px" gives 12 and "" gives 0. Out-of-range values
    // clamp: "3000000000" gives INT32_MAX.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// "x,y,width,height,text": the text is everything after the fourth comma, commas
// included; missing parts give 0 and the empty text.
AdArea area_of(const char* argument) {
    AdArea area;
    const std::string text = argument != nullptr ? argument : "";
    // Filled in this order from the comma-separated parts.
    int32_t* numbers[] = {&area.x, &area.y, &area.width, &area.height};
    size_t start = 0;
    for (int32_t* number : numbers) {
        // After a part with no comma, start is one past the end, so the remaining numbers stay 0
        // and the name stays empty. For example, "5,6" gives x 5, y 6, width 0, height 0;
        // "1,2,3,4,Hi, there" gives the name "Hi, there".
        if (start > text.size()) break;
        const size_t comma = text.find(',', start);
        *number = integer_of(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    }
    if (start <= text.size()) area.name = text.substr(start);
    return area;
}

void log_ad_command(const char* name, const char* argument) {
    runtime::Print("ADS Ext: %s (%s)", name, argument != nullptr ? argument : "(null)");
}

}  // namespace

const char* developer_command(const char* name, const char* argument) {
    // These availability queries always answer "YES"; any other name without the ADS_ prefix
    // answers null.
    if (is(name, "Facebook_IsAvailable") || is(name, "Twitter_IsAvailable") ||
        is(name, "_SinaWeibo_IsAvailable"))
        return "YES";
    if (std::strncmp(name, "ADS_", 4) != 0) return nullptr;
    // Answered before the logging, so polling this query writes no log line.
    if (is(name, "ADS_IsShowingFullscreenAd")) return showing_fullscreen_ad() ? "YES" : nullptr;

    log_ad_command(name, argument);
    if (is(name, "ADS_PreloadAd") || is(name, "ADS_PreloadFullscreenAd")) return "OK";
    if (is(name, "ADS_ShowAd")) {
        show_ad(area_of(argument));
        return "OK";
    }
    if (is(name, "ADS_HideAd")) {
        hide_ad();
        return "OK";
    }
    // The area is inset 10 from each edge of the program's size, so 640x480 gives 620x460 at
    // (10,10). close marks it as the full-screen kind that the left button dismisses.
    if (is(name, "ADS_ShowFullscreenAd")) {
        AdArea area;
        const ProgramInterface* program = runtime::program();
        area.x = 10;
        area.y = 10;
        area.width = program != nullptr ? program->width - 20 : 0;
        area.height = program != nullptr ? program->height - 20 : 0;
        area.name = argument != nullptr ? argument : "";
        area.close = true;
        show_ad(area);
        return "OK";
    }
    // An unknown ADS_ command is logged but answers null.
    return nullptr;
}

}  // namespace mirvo::services
