// The information page, drawn while F6 is held or with the feature "SHOW_INFO".
#include "console/info_page.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "console/console_state.h"
#include "console/overlay_draw.h"
#include "mirvo/desktop.h"
#include "mirvo/keys.h"
#include "platform/input_state.h"
#include "platform/platform_info.h"
#include "render/draw_state.h"
#include "render/primitives.h"
#include "runtime/core_state.h"
#include "runtime/resolution.h"

namespace mirvo::console {

namespace {

// One column: a white heading, then grey values a line apart.
class Column {
  public:
    // Rows are one font line apart, starting 5 pixels from the top.
    Column(Font* font, float x)
        : font_(font), x_(x), step_(static_cast<float>(line_height(font))) {}

    void heading(const char* text) { line(text, 1.0f); }

    // The printf attribute has GCC and Clang check the arguments, with index 2 because the
    // implicit this is index 1; output past 255 characters is truncated.
    void value(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        line(text, 0.7f);
    }

    void blank() { y_ += step_; }

  private:
    // Bars in the text are escaped so they print literally rather than as colour codes.
    void line(const std::string& text, float grey) {
        set_colour(grey, grey, grey);
        draw_text(font_, x_, y_, escape_bars(text));
        y_ += step_;
    }

    Font* font_;
    float x_;
    float step_;
    float y_ = 5.0f;
};

// A white rule from 5 to 205 pixels, inside the 210-pixel backdrop.
void divider(float x) {
    set_colour(1.0f, 1.0f, 1.0f);
    render::FillRect(x, 5.0f, 1.0f, 200.0f);
}

}  // namespace

// Maps codes 1 to 14 onto the names in order; 0, negative and larger codes give UNKNOWN.
const char* platform_name(int32_t code) {
    static const char* const kNames[] = {
        "WINDOWS",  "MAC",     "IOS",   "BADA",       "ANDROID",       "QT",    "WEBOS",
        "EMBEDDED", "PS_VITA", "LINUX", "WINDOWS_RT", "WINDOWS_PHONE", "FLASH", "TIZEN"};
    if (code < 1 || code > 14) return "UNKNOWN";
    return kNames[code - 1];
}

// Four columns 200 pixels apart over a dark 210-pixel band across the applied width; the program
// column shows only its heading when no program is bound.
void draw_info_page() {
    const runtime::CoreState& state = runtime::core();
    const ProgramInterface* prog = runtime::program();
    Font* font = console_font();
    set_colour(0.0f, 0.0f, 0.0f);
    render::SetAlpha(0.8f);
    render::FillRect(0.0f, 0.0f, static_cast<float>(state.applied_parameters.width), 210.0f);
    render::SetAlpha(1.0f);

    const DesktopInfo& desktop = state.desktop;
    Column device(font, 5.0f);
    device.heading("Device Info:");
    device.value("Screen: %dx%d", desktop.native_width, desktop.native_height);
    device.value("Desktop: %dx%d", desktop.screen_width, desktop.screen_height);
    device.value("%s", desktop.fixed_resolution ? "Fixed resolution" : "Free resolution");
    device.value("Orientation: %s", runtime::orientation_name(desktop.device_orientation));

    divider(190.0f);
    Column boot(font, 205.0f);
    boot.heading("Boot Settings:");
    boot.value("Screen: %dx%d (%s)", state.boot_width, state.boot_height,
               state.applied_parameters.windowed ? "window" : "fullscreen");
    // Scale and offset rows appear only with autoscaling, and the zoom rows only when the zoom is
    // not exactly 1.
    if (!state.autoscale) {
        boot.value("Not autoscaling");
    } else {
        boot.value("Autoscaling");
        boot.value("Scale X %.3f", static_cast<double>(state.scale_x));
        boot.value("Scale Y %.3f", static_cast<double>(state.scale_y));
        boot.value("Offset X %.3f", static_cast<double>(state.offset_x));
        boot.value("Offset Y %.3f", static_cast<double>(state.offset_y));
    }
    if (state.screen_zoom != 1.0f) {
        boot.blank();
        boot.heading("Overlay Zoom");
        boot.value("Zoom %.3f", static_cast<double>(state.screen_zoom));
        boot.value("Offset X %.3f", static_cast<double>(state.zoom_offset_x));
        boot.value("Offset Y %.3f", static_cast<double>(state.zoom_offset_y));
    }

    divider(390.0f);
    Column program(font, 405.0f);
    program.heading("Program:");
    if (prog != nullptr) {
        program.value("Current size %dx%d", prog->width, prog->height);
        program.value("Ref size %dx%d", prog->reference_width, prog->reference_height);
        program.value("Validated size %dx%d", state.applied_parameters.width,
                      state.applied_parameters.height);
        // %.*s with the field's size stops at the end of the array even when the text fills it
        // without a terminator.
        program.value("Title: %.*s", static_cast<int>(sizeof prog->title), prog->title);
        program.value("Version: %.*s", static_cast<int>(sizeof prog->version), prog->version);
    }

    divider(590.0f);
    Column system(font, 605.0f);
    system.heading("System:");
    system.value("Native platform: %s",
                 platform_name(platform::platform_information().platform_id));
    system.value("Mouse %d, %d", platform::stored_input_state(MV_MOUSE_X),
                 platform::stored_input_state(MV_MOUSE_Y));
    // Leaves the colour white for whatever is drawn next.
    set_colour(1.0f, 1.0f, 1.0f);
}

}  // namespace mirvo::console
