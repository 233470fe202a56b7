// The main window: created through the host with the layout of the applied
// parameters, and the window procedure that turns host messages into input
// states and program events.
#include "platform/main_window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "mirvo/event.h"
#include "mirvo/levels.h"
#include "platform/core_context.h"
#include "platform/implementation_libraries.h"
#include "platform/input_state.h"
#include "platform/raw_input.h"
#include "platform/window_layout.h"
#include "runtime/core_state.h"
#include "runtime/interface_table.h"
#include "runtime/lifecycle.h"
#include "runtime/log.h"
#include "runtime/program_binding.h"

namespace mirvo::platform {

namespace {

// Guards the window calls: a second create logs and reports success, while keep-size and destroy
// do nothing until a window exists.
bool g_window_exists = false;
// Written only when a window is created full-screen, as the rectangle from 0,0 to the client size;
// saved_window_rect hands it out.
host::WindowRect g_saved_rect;  // a full-screen window's screen rectangle

// A cursor name and the host's handle for it; a null name marks an empty slot, which lookups skip.
struct CursorEntry {
    const char* name = nullptr;
    host::CursorHandle cursor = nullptr;
};
// Room for 32 entries, of which load_mouse_cursors fills the first 14 and leaves the rest empty.
CursorEntry g_cursors[32];
// The cursor last shown, which SetMouseCursor returns as the previous one; null while the pointer
// is hidden.
host::CursorHandle g_shown_cursor = nullptr;

// Indexed by the host's button number 0 to 2, giving the input codes 510 to 512.
constexpr int32_t kButtonCodes[3] = {510, 511, 512};

// Coordinates stay in window space here; PreparePointerEvent maps them into program coordinates.
CoreEvent pointer_event(int32_t type, int32_t x, int32_t y) {
    CoreEvent event{};
    event.type = type;
    event.arg.i = 0;  // pointer 0: the system mouse
    event.x.i = x;
    event.y.i = y;
    return event;
}

// Asks for the same parameters with another window mode (Alt+Return, maximise).
void request_window_mode(bool windowed) {
    // A copy of the program's current parameters, so that only the windowed flag differs in the
    // request.
    ParameterBlock block = runtime::program()->parameters;
    block.windowed = windowed ? 1 : 0;
    runtime::interface_table()->SetVideoMode(block);
}

int32_t on_dropped_file(const std::string& file) {
    // At most 511 characters are kept, so the path fits the 512-byte buffer with its terminator: a
    // 600-character path is cut to 511.
    std::string path = file.substr(0, 511);
    if (path.empty()) return 0;
    runtime::Print("Dropped file '%s'", path.c_str());
    // The log line above shows the path as the host gave it; the event gets it with '/'
    // separators.
    std::replace(path.begin(), path.end(), '\\', '/');
    // Static, because the event carries pointers into these buffers and they must stay valid after
    // this function returns; each drop overwrites them.
    static char point[512];
    static char path_text[512];
    point[0] = '\0';  // the host gives no drop point
    std::snprintf(path_text, sizeof path_text, "%s", path.c_str());
    CoreEvent event{};
    event.type = MV_EVENT_FILE_DROPPED;
    event.arg.p = const_cast<char*>("FILE_DRAGGED");
    event.x.p = path_text;
    event.y.p = point;
    runtime::dispatch_event(event);
    return 0;
}

}  // namespace

bool create_main_window() {
    if (g_window_exists) {
        runtime::Log(MV_LEVEL_SYSTEM, "Window already created.\n");
        return true;
    }
    host::Host& host = host::current();
    const ParameterBlock& applied = runtime::core().applied_parameters;
    // The layout follows the applied parameters, not the program's requested ones, fitted to the
    // screen and the window frame.
    host::WindowSpec spec = layout_window(applied.width, applied.height, applied.windowed != 0,
                                          host.screen_size(), host.frame_metrics());
    ProgramInterface* prog = runtime::program();
    // strnlen bounds the copy by the array's size, so a title or id without a terminator still
    // copies only its own array.
    spec.title.assign(prog->title, ::strnlen(prog->title, sizeof prog->title));
    spec.class_name.assign(prog->id, ::strnlen(prog->id, sizeof prog->id));
    // Dropped files are accepted only in developer mode.
    spec.accept_dropped_files = runtime::core().boot.developer_mode;
    if (!host.create_window(spec)) {
        runtime::Print("! Mirvo FAILED to Create Window.\n");
        return false;
    }
    g_window_exists = true;
    // The context gets the native window so the implementation libraries can draw and read input
    // from it.
    core_context().host_window = host.native_window();
    if (spec.fullscreen) g_saved_rect = host::WindowRect{0, 0, spec.client_width, spec.client_height};
    // If the core already counts as active, set_active does nothing, and no activation event is
    // sent.
    set_active(true);  // the new window has the focus
    runtime::Print("= Mirvo Created Window (%dx%d).\n", applied.width, applied.height);
    return true;
}

host::WindowRect saved_window_rect() { return g_saved_rect; }

// The window is refitted with the same layout rules used at creation, from the current applied
// parameters.
void keep_main_window_size() {
    if (!g_window_exists) return;
    host::Host& host = host::current();
    const ParameterBlock& applied = runtime::core().applied_parameters;
    host.keep_window_layout(layout_window(applied.width, applied.height, applied.windowed != 0,
                                          host.screen_size(), host.frame_metrics()));
}

void destroy_main_window() {
    if (!g_window_exists) return;
    runtime::Log(MV_LEVEL_SYSTEM, "Mirvo Destroying Window.\n");
    // The flag and the context's window are cleared before the host destroys the window.
    g_window_exists = false;
    core_context().host_window = nullptr;
    host::current().destroy_window();
}

void load_mouse_cursors() {
    using Shape = host::CursorShape;
    static const std::pair<const char*, Shape> kTable[14] = {
        {"ARROW", Shape::Arrow},       {"FINGER_POINT", Shape::FingerPoint},
        {"SAMPLE_PIPET", Shape::SamplePipet}, {"IBEAM", Shape::IBeam},
        {"WAIT", Shape::Wait},         {"CROSS", Shape::Cross},
        {"UPARROW", Shape::UpArrow},   {"SIZENWSE", Shape::SizeNWSE},
        {"SIZENESW", Shape::SizeNESW}, {"SIZEWE", Shape::SizeWE},
        {"SIZENS", Shape::SizeNS},     {"SIZEALL", Shape::SizeAll},
        {"NO", Shape::No},             {"HELP", Shape::Help}};
    // Every slot is emptied first, so a reload leaves no stale name beyond the 14 filled.
    for (CursorEntry& entry : g_cursors) entry = CursorEntry{};
    for (int i = 0; i < 14; ++i)
        g_cursors[i] = CursorEntry{kTable[i].first, host::current().create_cursor(kTable[i].second)};
}

void* SetMouseCursor(const char* name) {
    host::CursorHandle previous = g_shown_cursor;
    // Hiding the cursor in the core state, a null name and the name "NULL" all hide the pointer
    // and forget the shown cursor.
    if (runtime::core().hide_cursor || name == nullptr || std::strcmp(name, "NULL") == 0) {
        g_shown_cursor = nullptr;
        host::current().show_cursor(nullptr);
        return previous;
    }
    for (const CursorEntry& entry : g_cursors) {
        if (entry.name != nullptr && std::strcmp(entry.name, name) == 0) {
            // A cursor the host could not make (no display) leaves the pointer as it is.
            if (entry.cursor == nullptr) return previous;
            g_shown_cursor = entry.cursor;
            host::current().show_cursor(entry.cursor);
            return previous;
        }
    }
    // Unknown names show the arrow; without an arrow entry (cursors not loaded yet)
    // nothing changes, so this never recurses.
    if (std::strcmp(name, "ARROW") != 0) return SetMouseCursor("ARROW");
    return previous;
}

// The activation event carries 0 for active and 1 for inactive and is not sent once the core is
// quitting; the renderer hears of it only once it is ready.
void set_active(bool active) {
    runtime::CoreState& state = runtime::core();
    if (state.active == active) return;
    state.active = active;
    if (!state.quit) {
        CoreEvent event{};
        event.type = MV_EVENT_ACTIVATION;
        event.arg.i = active ? 0 : 1;
        runtime::dispatch_event(event);
    }
    RendImp* renderer = renderer_imp();
    if (renderer != nullptr && state.renderer_ready && renderer->ops->SetActive != nullptr)
        renderer->ops->SetActive(renderer, active ? 1 : 0);
    InputImp* const* inputs = input_imps();
    for (int32_t i = 0; i < input_imp_count(); ++i)
        if (inputs[i]->ops->InputSetActive != nullptr) inputs[i]->ops->InputSetActive(inputs[i], active ? 1 : 0);
    // Key codes 0 to 254 are zeroed so that a key held while the focus changed does not stay down.
    for (int32_t code = 0; code <= 254; ++code) SetInputState(code, 0);
}

// Returns 0 or 1 for a message handled here, and kDefaultProcessing to let the host handle it as
// well.
int32_t handle_window_message(const host::Message& message) {
    using Kind = host::MessageKind;
    runtime::CoreState& state = runtime::core();
    switch (message.kind) {
        case Kind::Quit:
            return 0;
        case Kind::Close: {
            CoreEvent event{};
            event.type = MV_EVENT_CLOSE;
            // The program may refuse the close; otherwise the core quits and the message counts as
            // handled.
            if (runtime::dispatch_event(event) == MV_CLOSE_KEEP_OPEN) return 0;
            runtime::Quit();
            return 1;
        }
        case Kind::KeyDown:
        case Kind::KeyUp: {
            bool down = message.kind == Kind::KeyDown;
            // A press is written as 3, a new press; release goes through release_input, so a press
            // no read has seen still reads 3 once.
            if (down)
                SetInputState(message.a, 3);
            else
                release_input(message.a);
            CoreEvent event{};
            event.type = down ? MV_EVENT_KEY_DOWN : MV_EVENT_KEY_UP;
            event.arg.i = message.a;
            runtime::dispatch_event(event);
            return 0;
        }
        case Kind::Char: {
            CoreEvent event{};
            event.type = MV_EVENT_CHAR;
            // Only the low byte of the character code reaches the program.
            event.arg.i = message.a & 0xFF;
            runtime::dispatch_event(event);
            return 0;
        }
        case Kind::SysKeyDown:
            // The state is written before the special cases, so Alt (18) and Return also read as
            // held.
            SetInputState(message.a, 3);
            if (message.a == 18) return 0;  // Alt itself
            if (message.a == 13) {          // Alt+Return toggles the window mode
                // Toggles from the program's current mode: a program with windowed 0 asks for
                // windowed mode.
                request_window_mode(runtime::program()->windowed == 0);
                return 0;
            }
            return kDefaultProcessing;
        case Kind::SysKeyUp:
            release_input(message.a);
            return message.a == 18 ? 0 : kDefaultProcessing;
        case Kind::MouseMove:
            PreparePointerEvent(
                pointer_event(MV_EVENT_POINTER_MOVE, message.a & 0xFFFF, message.b & 0xFFFF));
            return kDefaultProcessing;
        case Kind::ButtonDown:
        case Kind::ButtonUp: {
            // Only buttons 0 to 2 have codes; any other goes to the host untouched.
            if (message.c < 0 || message.c > 2) return kDefaultProcessing;
            bool down = message.kind == Kind::ButtonDown;
            CoreEvent event = pointer_event(down ? MV_EVENT_BUTTON_DOWN : MV_EVENT_BUTTON_UP,
                                            message.a & 0xFFFF, message.b & 0xFFFF);
            event.button = static_cast<int16_t>(kButtonCodes[message.c]);
            // The event goes out before the button's own state is written, so during dispatch 510
            // reads 2 on a left press, set by PreparePointerEvent.
            PreparePointerEvent(event);
            if (down)
                SetInputState(kButtonCodes[message.c], 3);
            else
                release_input(kButtonCodes[message.c]);
            // Right button up is answered here, so no context menu follows.
            return message.c == 1 && !down ? 1 : kDefaultProcessing;
        }
        case Kind::Wheel: {
            int32_t x = 0, y = 0;
            // The host gives the wheel no position, so the last pointer position is used; 507
            // keeps the running total of wheel steps.
            last_pointer_position(x, y);
            CoreEvent event = pointer_event(MV_EVENT_WHEEL, x, y);
            event.wheel = static_cast<int16_t>(message.c);
            add_to_input_state(507, message.c);
            PreparePointerEvent(event);
            return kDefaultProcessing;
        }
        case Kind::Activate:
            // Active only when a is nonzero and b is zero; messages before the interface table is
            // built are ignored.
            if (state.table_built) set_active(message.a != 0 && message.b == 0);
            return kDefaultProcessing;
        case Kind::Maximize:
            // Before the interface table is built a maximise changes nothing; afterwards it asks
            // for windowed mode.
            if (!state.table_built) return 0;
            runtime::Log(MV_LEVEL_SYSTEM, "Window maximized: size %dx%d..\n", message.a, message.b);
            request_window_mode(false);
            return 0;
        case Kind::DropFile:
            return on_dropped_file(message.text);
        case Kind::RawInput: {
            ProgramInterface* prog = runtime::program();
            // Raw input is handled only for a program that asks for multitouch, once raw input is
            // ready.
            if (prog != nullptr && prog->multitouch && state.raw_input_ready)
                HandleRawInput(host::raw_record_of(message));
            return kDefaultProcessing;
        }
    }
    return kDefaultProcessing;
}

}  // namespace mirvo::platform
