/*
 * Builds a windowless core for the tool. ToolHost answers platform queries with empty values,
 * names the chosen folder as the game folder and turns message boxes into counted stderr lines.
 * start_core installs that host and starts the file system, log and image loaders.
 * report_logged_problems prints log warnings and errors not yet reported, remembering how far it
 * has read, and rewrites core wording through plain.
 */
#include "tool_core.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <thread>

#include "fs/file_openers.h"
#include "fs/roots.h"
#include "fs/search_paths.h"
#include "host/host.h"
#include "image/image_loaders.h"
#include "runtime/core_state.h"
#include "runtime/interface_table.h"
#include "runtime/log.h"
#include "services/core_locks.h"
#include "services/threads.h"

namespace mirvo::font_tool {

namespace {

// Counts message boxes and reported log problems together, for problems_reported.
int g_problems = 0;
// The index of the first log entry not yet examined.
size_t g_history_reported = 0;

// Text from the core, without the line breaks its messages end with.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A core message in the words of a tool's user: without the names of the engine's
// routines ("MVI_...::") and with the TrueType library's calls said as what failed.
std::string plain(std::string text) {
    // Strips a leading routine name. "MVI_Load::bad size" keeps "bad size"; without "::" the text
    // up to the first ": " goes, so "MVI_LoadFont: file missing" becomes "file missing".
    text = trimmed(std::move(text));
    if (text.rfind("MVI_", 0) == 0) {
        const size_t colons = text.find("::");
        const size_t colon = text.find(": ");
        if (colons != std::string::npos && (colon == std::string::npos || colons < colon))
            text.erase(0, colons + 2);
        else if (colon != std::string::npos)
            text.erase(0, colon + 2);
    }
    static const std::pair<const char*, const char*> kCalls[] = {
        {"FT_Init_FreeType error", "the TrueType library cannot start (error"},
        {"FT_New_Face error", "the TrueType file cannot be opened (error"},
        {"FT_Select_Charmap error", "the TrueType file has no Unicode character map (error"},
        {"FT_Set_Pixel_Sizes error", "the TrueType file cannot be drawn at that size (error"},
        {"FT_Load_Char unicode", "the TrueType file cannot draw character"},
    };
    // Only the first matching prefix is rewritten. "FT_New_Face error 1. Does…" becomes "the
    // TrueType file cannot be opened (error 1). Does…"; the FT_Load_Char entry has no "(error" and
    // so gets no ")".
    for (const auto& [call, words] : kCalls) {
        if (text.rfind(call, 0) != 0) continue;
        std::string rest = text.substr(std::strlen(call));
        // "error 1. Does ..." -> "(error 1). Does ..."
        const size_t number_end = rest.find_first_not_of(" 0123456789");
        const bool closes = std::strstr(words, "(error") != nullptr;
        text = words + rest.substr(0, number_end) + (closes ? ")" : "") +
               (number_end == std::string::npos ? "" : rest.substr(number_end));
        break;
    }
    return text;
}

// Everything the tool needs from the system is files; the rest answers "none".
class ToolHost final : public host::Host {
  public:
    explicit ToolHost(std::string folder) : folder_(std::move(folder)) {}

    uint32_t now_ms() override {
        using namespace std::chrono;
        return static_cast<uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void sleep_ms(uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    bool create_window(const host::WindowSpec&) override { return false; }
    void destroy_window() override {}
    void* native_window() override { return nullptr; }
    void keep_window_layout(const host::WindowSpec&) override {}
    host::FrameMetrics frame_metrics() override { return {}; }
    host::ScreenSize screen_size() override { return {}; }
    host::CursorHandle create_cursor(host::CursorShape) override { return nullptr; }
    void show_cursor(host::CursorHandle) override {}
    std::optional<host::Message> poll_message() override { return std::nullopt; }
    host::BoxAnswer message_box(const std::string& title, const std::string& text, host::BoxButtons,
                                host::BoxIcon) override {
        // A title containing "Error" makes the line an error, anything else a warning. The box
        // always answers Ok, so the core carries on.
        const bool error = title.find("Error") != std::string::npos;
        std::fprintf(stderr, "mirvo-font: %s: %s\n", error ? "error" : "warning", plain(text).c_str());
        ++g_problems;
        return host::BoxAnswer::Ok;
    }
    host::LibraryHandle load_library(const std::string&) override { return nullptr; }
    void* find_symbol(host::LibraryHandle, const char*) override { return nullptr; }
    void unload_library(host::LibraryHandle) override {}
    int32_t last_library_error_code() override { return 0; }
    std::string last_library_error() override { return "the font tool loads no libraries"; }
    // The folder gets a trailing "/" added.
    std::string game_folder() override { return folder_ + "/"; }
    host::SystemFolders system_folders() override { return {}; }  // no user folder
    host::PlatformIdentity platform_identity() override { return {}; }
    std::string machine_id() override { return {}; }
    void set_clipboard_text(const std::string&) override {}
    std::string clipboard_text() override { return {}; }
    host::InstanceLock open_or_create_instance_lock(const std::string&) override {
        return host::InstanceLock::Created;
    }
    bool raise_window_titled(const std::string&) override { return false; }
    // stdout is flushed first because std::_Exit need not flush streams and runs no destructors or
    // atexit handlers.
    [[noreturn]] void exit_process(int code) override {
        std::fflush(stdout);
        std::_Exit(code);
    }

  private:
    std::string folder_;
};

// Popups reach the tool's message boxes only for a program in developer mode.
ProgramInterface g_program{};

}  // namespace

// The host is a function-local static, built on the first call only, so a later call would keep
// the first folder. The steps then run in this order: host, thread registry, core state and
// interface table, locks, file openers, roots, log, search paths, image loaders.
void start_core(const std::string& folder) {
    static ToolHost host(folder);
    host::install(&host);
    services::create_thread_registry();
    runtime::reset_core_state();
    runtime::reset_interface_table();  // the data readers go through its file entries
    runtime::CoreState& state = runtime::core();
    // Marks the interface table as built and records the calling thread as the core's main thread.
    state.table_built = true;
    state.main_thread_id = host::Host::current_thread_id();
    state.boot.console = true;  // the log is kept in memory, with no file
    // Developer mode is set so that popups reach ToolHost::message_box.
    g_program.developer_mode = 1;
    runtime::set_program(&g_program);
    services::create_core_locks();
    fs::register_file_openers();
    fs::build_roots();
    runtime::open_log();
    fs::add_default_search_paths();
    image::initialise_image_loaders();
}

void report_logged_problems() {
    // The whole history is copied, but only entries from g_history_reported on are examined, so
    // each is printed at most once.
    const std::vector<runtime::LogEntry> history = runtime::log_history();
    for (size_t i = g_history_reported; i < history.size(); ++i) {
        const runtime::LogEntry& entry = history[i];
        if (entry.level != MV_LEVEL_WARNING && entry.level != MV_LEVEL_ERROR) continue;
        // A popup's line: its message box has said it already.
        if (entry.text.rfind("[POPUP] ", 0) == 0) continue;
        std::fprintf(stderr, "mirvo-font: %s: %s\n",
                     entry.level == MV_LEVEL_ERROR ? "error" : "warning",
                     plain(entry.text).c_str());
        ++g_problems;
    }
    // Set to the full size, so skipped entries (info, popups) are not looked at again either.
    g_history_reported = history.size();
}

// A running total since start; nothing resets it.
int problems_reported() {
    return g_problems;
}

}  // namespace mirvo::font_tool
