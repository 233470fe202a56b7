// The core harness: a scripted host, a temporary game folder and an in-process
// program library that forwards its callbacks to the running test.
#include "core_harness.h"

#include "scripted_renderer.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "fs/roots.h"
#include "runtime/interface_table.h"
#include "runtime/lifecycle.h"

namespace mirvo::test {

namespace {

// Drives one whole core run for a test. The constructor makes a fresh temporary folder holding
// res/ and data/, points the scripted host's folders at it and installs the host. run then
// registers the program library and the built-in renderer, writes res/prog.xml and calls the
// core's entry point. The core reaches the program through harness_get_program_interface, and each
// program_* callback finds the test's hooks through g_current, so only one harness may be live at
// a time. After the run, the log helpers read the core's log file back.
CoreHarness* g_current = nullptr;
// The record last filled by harness_get_program_interface; program() returns it, and
// program_render quits through its core member.
ProgramInterface* g_record = nullptr;

bool8 program_init() {
    CoreHarness* h = g_current;
    // With no on_init hook, init succeeds; otherwise the hook's bool becomes 1 or 0.
    return h->on_init ? (h->on_init() ? 1 : 0) : 1;
}

void program_update(float seconds) {
    CoreHarness* h = g_current;
    // Counted before the hook runs, so a hook reading updates sees the current call included.
    ++h->updates;
    if (h->on_update) h->on_update(seconds);
}

void program_render(float seconds) {
    CoreHarness* h = g_current;
    if (h->on_render) h->on_render(seconds);
    // Counted after the hook. With frames 3, the third render asks the core to quit, and -1 never
    // quits. Frames 0 quits at the first render, since 1 >= 0.
    ++h->frames_rendered;
    if (h->frames >= 0 && h->frames_rendered >= h->frames) g_record->core->Quit();
}

void program_exit() {
    CoreHarness* h = g_current;
    // Set whether or not an on_exit hook is given.
    h->exit_called = true;
    if (h->on_exit) h->on_exit();
}

int32_t program_event(CoreEvent event) {
    CoreHarness* h = g_current;
    // With no on_event hook, every event is answered with 0.
    return h->on_event ? h->on_event(event) : 0;
}

}  // namespace

bool8 harness_get_program_interface(ProgramInterface* record, int32_t api_version) {
    // Any other version is refused with 0 before g_record or the record is touched.
    if (api_version != MV_API_VERSION) return 0;
    g_record = record;
    record->api_version = MV_API_VERSION;
    // snprintf with the field's size cuts a string that does not fit and still terminates it.
    std::snprintf(record->id, sizeof record->id, "%s", "mirvo.test");
    std::snprintf(record->title, sizeof record->title, "%s", "Test Game");
    std::snprintf(record->version, sizeof record->version, "%s", "1.0.0");
    std::snprintf(record->developer_name, sizeof record->developer_name, "%s", "Testers");
    record->width = 640;
    record->height = 480;
    record->windowed = 1;
    record->init = program_init;
    record->update = program_update;
    record->render = program_render;
    record->exit = program_exit;
    // With with_event_callback false, the record gets no event callback at all, rather than one
    // returning 0.
    record->event = g_current->with_event_callback ? program_event : nullptr;
    // configure runs last, so a test can override any default set above.
    if (g_current->configure) g_current->configure(*record);
    return 1;
}

namespace {

std::filesystem::path make_temp_folder() {
    // The process id keeps parallel processes apart, and the counter keeps successive harnesses in
    // one process apart.
    static std::atomic<int> counter{0};
    auto path = std::filesystem::temp_directory_path() /
                ("mirvo-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A leftover folder with the same name is emptied first.
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path / "res");
    std::filesystem::create_directories(path / "data");
    return path;
}


}  // namespace

CoreHarness* current_harness() { return g_current; }

CoreHarness::CoreHarness() : folder(make_temp_folder()) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // The game folder is given with a trailing slash. Only the first system folder gets a path.
    host.set_game_folder((folder / "res").string() + "/");
    host.set_system_folders({(folder / "data").string(), "", "", ""});
    boot.console = true;
    boot.logging = true;
    host.set_directx_version(0x80100u);
    host::install(&host);
    ScriptedRenderer::reset();
    // Set last, so the program callbacks only ever reach a fully set-up harness.
    g_current = this;
}

CoreHarness::~CoreHarness() {
    g_current = nullptr;
    ScriptedRenderer::reset();
    host::install(nullptr);
    std::error_code error;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(folder, error);
}

void CoreHarness::register_program_library() {
    if (!program_present) return;
    host::ScriptedHost::FakeLibrary library;
    // A test's own exports replace the default entirely; only an empty map gets
    // MV_GetProgramInterface.
    library.symbols = program_exports;
    if (library.symbols.empty())
        library.symbols["MV_GetProgramInterface"] =
            reinterpret_cast<void*>(&harness_get_program_interface);
    host.add_library("prog.dll", library);
}

void CoreHarness::register_builtin_renderer() {
    if (!builtin_renderer) return;
    // The renderer goes into res/core. A library of that name already in res/core or in res itself
    // is left alone.
    const std::filesystem::path in_core = folder / "res" / "core" / "ri_d3d8.so";
    if (std::filesystem::exists(in_core) || std::filesystem::exists(folder / "res" / "ri_d3d8.so"))
        return;
    ScriptedRenderer::register_library(*this, in_core.string());
}

namespace {

std::string generated_prog_xml(const runtime::BootSettings& boot) {
    static constexpr const char* kLevels[] = {"INFO", "WARNING", "ERROR", "SYSTEM"};
    auto flag = [](bool on) { return on ? "1" : "0"; };
    std::string xml = "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n";
    // The & 3 keeps any level inside the four names; for example, 5 maps to WARNING.
    xml += std::string("  <node id=\"DEVELOPER\" developer_mode=\"") + flag(boot.developer_mode) +
           "\" logging=\"" + flag(boot.logging) + "\" console=\"" + flag(boot.console) +
           "\" logging_verbose_level=\"" + kLevels[boot.logging_verbose_level & 3] + "\"/>\n";
    // The same variant for this platform and for Windows (tests may report either).
    std::string libraries;
    // Empty names add no attribute, and only the first input library is written.
    if (!boot.renderer_library.empty()) libraries += " renderer_implementation=\"" + boot.renderer_library + "\"";
    if (!boot.input_libraries[0].empty()) libraries += " input_implementations=\"" + boot.input_libraries[0] + "\"";
    if (!boot.sound_library.empty()) libraries += " sound_implementation=\"" + boot.sound_library + "\"";
    xml += "</array>\n<array id=\"VARIANTS\">\n";
    xml += "  <node id=\"LINUX/LARGE\"" + libraries + "/>\n";
    xml += "  <node id=\"WINDOWS\"" + libraries + "/>\n";
    xml += "</array>\n</prog>\n";
    return xml;
}

}  // namespace

int CoreHarness::run(const std::string& command_line) {
    register_program_library();
    register_builtin_renderer();
    // With write_prog_xml false, nothing is written, so whatever the test put in res stays.
    if (write_prog_xml)
        std::ofstream(folder / "res" / "prog.xml", std::ios::binary)
            << (prog_xml.empty() ? generated_prog_xml(boot) : prog_xml);
    int code;
    try {
        // A host::ProcessExit carries the code of an early end of the process and becomes the
        // return value.
        code = runtime::run_core(command_line.c_str());
    } catch (const host::ProcessExit& exit) {
        code = exit.code;
    }
    // Resolved after the run. An empty log name leaves log_file_ empty, and log_file_text then
    // yields an empty string.
    log_file_ = runtime::log_file_name().empty() ? std::string()
                                                 : fs::host_path(runtime::log_file_name());
    return code;
}

ProgramInterface* CoreHarness::program() const { return g_record; }
MirvoInterface* CoreHarness::mv() const { return runtime::interface_table(); }

std::string CoreHarness::log_file_text() const {
    std::ifstream file(log_file_, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> CoreHarness::log_texts() const {
    std::vector<std::string> texts;
    std::istringstream lines(log_file_text());
    std::string line;
    while (std::getline(lines, line)) {
        // "NNNN: [hh:mm.ss] text" or "NNNN: [hh:mm.ss] [thread]> text", with a level
        // mark ("WARNING: ") after the time on every line but an INFO one
        size_t time_end = line.find("] ");
        // A line shorter than six characters, without ':' at index 4, or with no "] " is skipped.
        if (line.size() < 6 || line[4] != ':' || time_end == std::string::npos) continue;
        std::string text = line.substr(time_end + 2);
        // Each mark is stripped at most once, tried in this order.
        for (const char* mark : {"WARNING: ", "ERROR: ", "SYSTEM: "})
            if (text.rfind(mark, 0) == 0) text = text.substr(std::strlen(mark));
        // A "LEVEL " prefix is cut up to and including its first ": ".
        if (text.rfind("LEVEL ", 0) == 0 && text.find(": ") != std::string::npos)
            text = text.substr(text.find(": ") + 2);
        // A leading "[name]> " thread tag is dropped; a '[' with no "]> " stays as text.
        if (!text.empty() && text[0] == '[') {
            size_t name_end = text.find("]> ");
            if (name_end != std::string::npos) text = text.substr(name_end + 3);
        }
        texts.push_back(text);
    }
    return texts;
}

std::string CoreHarness::summary_line() const {
    for (const auto& line : log_texts())
        if (line.rfind("MIRVO log: ", 0) == 0) return line;
    return {};
}

bool CoreHarness::logged(const std::string& text) const {
    for (const auto& line : log_texts())
        if (line == text) return true;
    return false;
}

}  // namespace mirvo::test
