// The console's state record and its font.
#include "console/console_state.h"

#include "console/overlay.h"
#include "font/font_manager.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::console {

namespace {
// The single console record that console_state() and every function here share.
ConsoleState g_console;
}  // namespace

ConsoleState& console_state() {
    return g_console;
}

bool console_enabled() {
    return runtime::log_is_open();
}

// Only this reset also clears the overlays; close_console leaves them.
void reset_console(int32_t toggle_key) {
    reset_overlays();
    g_console = ConsoleState{};
    g_console.toggle_key = toggle_key;
}

void close_console() {
    // The configured toggle key survives the reset, so the same control still works when the log
    // is opened again.
    const int32_t toggle_key = g_console.toggle_key;
    g_console = ConsoleState{};
    g_console.toggle_key = toggle_key;
}

void set_console_shown(bool shown) {
    g_console.shown = shown;
    // shown is always set; the program's console_visible is updated only when a program is bound.
    if (ProgramInterface* prog = runtime::program()) prog->console_visible = shown ? 1 : 0;
}

Font* first_font() {
    Font* slots = font::font_slots();
    const int32_t used = font::font_slots_used();
    for (int32_t i = 0; slots != nullptr && i < used; ++i)
        if (slots[i].name != nullptr && slots[i].height >= 1) return &slots[i];
    return nullptr;
}

Font* console_font() {
    // font_fetched makes the lookup happen once per console lifetime, even when it returns null;
    // resetting or closing the console clears it.
    if (!g_console.font_fetched) {
        g_console.font_fetched = true;
        g_console.font = font::GetFont("core/console.mft");
    }
    if (g_console.font != nullptr && g_console.font->height >= 1) return g_console.font;
    return first_font();
}

}  // namespace mirvo::console
