// Binding "prog.dll" through MV_GetProgramInterface (or MV_GetInterface for older
// programs), the interface version check, the parameter checks and event delivery.
#include "runtime/program_binding.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "console/console_input.h"
#include "host/host.h"
#include "platform/core_context.h"
#include "platform/library_loading.h"
#include "render/renderer_init.h"
#include "mirvo/levels.h"
#include "runtime/core_state.h"
#include "runtime/interface_table.h"
#include "runtime/log.h"
#include "runtime/resolution.h"
#include "runtime/start_advice.h"

namespace mirvo::runtime {

namespace {

// Owned by this file and handed to MV_GetProgramInterface to fill; when the older MV_GetInterface
// is used, the library returns a record of its own and this one stays zeroed unless the version
// check below needs it.
ProgramInterface g_record;  // the core's own record, zeroed before the program fills it
// Handle of the loaded program library; nullptr before a load, after unload_program, and after a
// library with neither entry point is unloaded.
host::LibraryHandle g_library = nullptr;

// Fills the core's side of the record before publishing it through set_program and the platform
// context, so readers there see the table and command line already set. command_line points into
// core().command_line's buffer and stays valid only while that string is unchanged.
void bind_record(ProgramInterface* record) {
    record->core = interface_table();
    record->command_line = core().command_line.c_str();
    record->frame_ms = 8;
    set_program(record);
    platform::core_context().core = interface_table();
    platform::core_context().program = record;
}

// What to do about a program library that is there but does not load, from the
// loader's reason: the same advice mirvo-check gives.
std::string program_load_advice(const std::string& path, const std::string& reason) {
    const std::string undefined = "undefined symbol: ";
    if (const size_t at = reason.find(undefined); at != std::string::npos) {
        // Example: a reason ending in "undefined symbol: sqrtf (x)" gives the symbol "sqrtf", cut
        // at the first space, tab or parenthesis.
        std::string symbol = reason.substr(at + undefined.size());
        if (const size_t end = symbol.find_first_of(" \t("); end != std::string::npos) symbol.resize(end);
        return path + " needs the symbol " + symbol + ", which neither the engine nor the libraries prog.so "
               "is linked with define (" + reason + "): link the library that defines it (for example "
               "-lm for maths functions), or define it in the game.";
    }
    // The ELF check's own texts name the file and say what to build.
    if (reason.rfind(path + ":", 0) == 0) return "cannot load the program library " + reason + ".";
    if (reason.rfind(path, 0) == 0) return reason + ".";
    return "cannot load the program library " + path + ": " + (reason.empty() ? "unknown reason" : reason) + ".";
}

}  // namespace

bool bind_program() {
    host::Host& host = host::current();
    g_library = host.load_library("prog.dll");
    if (g_library == nullptr) {
        const std::string reason = host.last_library_error();
        const std::string path = program_library_path();
        // A missing file and a file that is present but fails to load get different popups; only
        // in the second case does the loader's reason decide the advice.
        if (!host.last_library_file_found()) {
            ShowPopup(MV_LEVEL_INFO,
                      "Could not locate Program library file. Please download and install the "
                      "application again.");
            Advise("cannot load the program library %s: %s. Build the game as a shared library "
                   "named prog.so beside the executable.",
                   path.c_str(), reason.empty() ? "not found" : reason.c_str());
        } else {
            // The file is there: what to fix is in the loader's reason.
            ShowPopup(MV_LEVEL_ERROR,
                      "Program library file bad: Program couldn't be loaded. Please download and "
                      "install the application again.");
            Advise("%s", program_load_advice(path, reason).c_str());
        }
        // The process ends here on either load failure; the steps below need a loaded library in
        // g_library.
        host.exit_process(1);
    }

    // Zeroed before the program fills it, so any field the program leaves unset reads as zero.
    std::memset(static_cast<void*>(&g_record), 0, sizeof g_record);
    ProgramInterface* record = nullptr;
    if (auto get_program = reinterpret_cast<MV_GetProgramInterfaceFn>(
            host.find_symbol(g_library, "MV_GetProgramInterface"))) {
        // MV_GetProgramInterface is tried first and is given the engine's MV_API_VERSION; a zero
        // return counts as failure, and the record it may have partly filled is not used.
        if (get_program(&g_record, MV_API_VERSION) == 0) {
            ShowPopup(MV_LEVEL_ERROR,
                      "Program library file bad: Program couldn't be created. Please download and "
                      "install the application again.");
            Advise("MV_GetProgramInterface of %s returned 0: it must fill the record and return 1.",
                   program_library_path().c_str());
            return false;
        }
        record = &g_record;
    } else if (auto get_interface = reinterpret_cast<MV_GetInterfaceFn>(
                   host.find_symbol(g_library, "MV_GetInterface"))) {
        // The older entry point returns a record owned by the library itself, so record then
        // points into the library rather than at g_record.
        record = get_interface();
        if (record == nullptr) {
            ShowPopup(MV_LEVEL_ERROR,
                      "Program library file bad: Program couldn't be created. Please download and "
                      "install the application again.");
            Advise("MV_GetInterface of %s returned null: it must return the program's record.",
                   program_library_path().c_str());
            return false;
        }
    } else {
        ShowPopup(MV_LEVEL_ERROR,
                  "Program library file bad: Interface not found. Please download and install the "
                  "application again.");
        Advise("%s exports no MV_GetProgramInterface (looked for MV_GetProgramInterface, then "
               "MV_GetInterface): define MV_EXPORT bool8 MV_GetProgramInterface(ProgramInterface*, "
               "int32_t) and check its spelling.",
               program_library_path().c_str());
        // A library with neither entry point is of no use, so it is unloaded before returning.
        host.unload_library(g_library);
        g_library = nullptr;
        return false;
    }

    // Checked for both entry points. The reported version is read into version before unloading,
    // because under MV_GetInterface the record lives in the library's memory.
    if (record->api_version != MV_API_VERSION) {
        int32_t version = record->api_version;
        host.unload_library(g_library);
        g_library = nullptr;
        // A default record stands in so the message can be shown.
        std::memset(static_cast<void*>(&g_record), 0, sizeof g_record);
        // g_record takes the engine's version and is published before the popup, so nothing reads
        // the record that pointed into the unloaded library.
        g_record.api_version = MV_API_VERSION;
        set_program(&g_record);
        char text[512];
        // %.4d pads with zeros to at least four digits, so a reported 12 shows as 0012.
        std::snprintf(text, sizeof text,
                      "Program library uses incompatible MIRVO interface (%.4d instead of %.4d). This "
                      "program cannot run.\n\nUpdate your headers: build the game against this "
                      "engine's include/mirvo/ (include/mirvo/types.h defines MV_API_VERSION %d) and "
                      "rebuild your binaries.",
                      version, MV_API_VERSION, MV_API_VERSION);
        ShowPopup(MV_LEVEL_ERROR, text);
        Advise("%s reports interface version %d; this engine needs %d: set api_version to "
               "MV_API_VERSION and rebuild against this engine's include/mirvo headers.",
               program_library_path().c_str(), version, MV_API_VERSION);
        host.exit_process(1);
    }

    bind_record(record);
    return true;
}

void unload_program() {
    // The log line appears only when a record is bound; a second call finds both empty and just
    // clears them again.
    if (program() != nullptr) Log(MV_LEVEL_SYSTEM, "Unloading ProgImp Library.\n");
    if (g_library != nullptr) host::current().unload_library(g_library);
    g_library = nullptr;
    set_program(nullptr);
}

namespace {

// A name made safe as one folder: every character other than "-", a digit or a
// letter becomes "_", so neither "/" nor ".." can lead elsewhere.
std::string folder_name_of(const char* text, const char* when_empty) {
    // Null is treated like an empty name.
    if (text == nullptr || *text == '\0') return when_empty;
    std::string name = text;
    // Example: "My Game/../x" becomes "My_Game____x": the space, both slashes and both dots each
    // turn into one underscore. Each byte is tested on its own, so in the default C locale a
    // multi-byte character becomes several underscores.
    for (char& c : name)
        if (c != '-' && !std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

}  // namespace

std::string program_folder_name(const char* title) { return folder_name_of(title, "unknown"); }

std::string developer_folder_name(const char* developer_name) {
    return folder_name_of(developer_name, "Mirvo");
}

void check_program_parameters() {
    // Needs a bound program: prog is read without a null check.
    ProgramInterface* prog = program();
    CoreState& state = core();
    // The folder names are set before the warnings, so a record with empty fields still gets the
    // "Mirvo" and "unknown" folders.
    state.developer_folder = developer_folder_name(prog->developer_name);
    state.program_folder = program_folder_name(prog->title);
    if (prog->title[0] == '\0')
        Popup(MV_LEVEL_WARNING, "Program doesn't have parm title set: set value prog->title");
    if (prog->id[0] == '\0')
        Popup(MV_LEVEL_WARNING, "Program doesn't have parm id set: set value prog->id");
    if (prog->version[0] == '\0')
        Popup(MV_LEVEL_WARNING,
              "Program doesn't have parm version: set value prog->version to e.g. \"1.0.0\"");
    if (prog->developer_name[0] == '\0')
        Popup(MV_LEVEL_WARNING,
              "Program doesn't have parm developer: set value prog->developer_name");
}

void send_parameter_check_event() {
    ProgramInterface* prog = program();
    CoreState& state = core();
    // Both copies start from the program's own block. With no event callback and no resolution
    // list, that block is what ends up applied.
    state.applied_parameters = prog->parameters;
    state.requested_parameters = prog->parameters;
    Print("Checking parameters with the program before video init.");
    if (prog->event != nullptr) {
        CoreEvent event{};
        event.type = MV_EVENT_PARAMETER_CHECK;
        event.arg.p = interface_table();
        // The program gets a pointer to its own parameter block and may change it in place;
        // select_resolution then reads the block again.
        event.x.p = &prog->parameters;
        prog->event(event);
    }
    // The window mode comes from prog->windowed, not from the block's windowed field.
    select_resolution(prog->windowed != 0);
    // Whatever select_resolution left in the requested block becomes the applied one and is
    // mirrored into the program's width, height and windowed fields.
    state.applied_parameters = state.requested_parameters;
    prog->width = state.requested_parameters.width;
    prog->height = state.requested_parameters.height;
    prog->windowed = state.requested_parameters.windowed;
}

int32_t dispatch_event(const CoreEvent& event) {
    // The console sees every event first: it keeps its toggle character always, and
    // the keyboard and pointer while it is shown.
    int32_t kept_result = 0;
    // When the console keeps an event, its result is returned and the program never sees the
    // event.
    if (console::filter_event(event, kept_result)) return kept_result;
    ProgramInterface* prog = program();
    // A new size: the render targets come first, each as a type 17 event.
    if (event.type == MV_EVENT_SIZE_CHANGED) render::send_render_target_events();
    // Before init_done no event reaches the program and 0 is returned, as it is when there is no
    // program or no callback.
    if (prog != nullptr && prog->event != nullptr && core().init_done) return prog->event(event);
    return 0;
}

}  // namespace mirvo::runtime
