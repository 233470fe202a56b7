// The core log: formatting under PRINT, the history, the level counters and the
// numbered log file in user://logs, opened and closed for every line.
#include "runtime/log.h"

#include <cstdio>
#include <cstring>
#include <deque>

#include "fs/open_files.h"
#include "fs/roots.h"
#include "host/host.h"
#include "mirvo/core_locks.h"
#include "mirvo/types.h"
#include "runtime/core_state.h"
#include "runtime/popups.h"
#include "services/core_locks.h"
#include "services/threads.h"

namespace mirvo::runtime {

namespace {

constexpr size_t kFormatBufferSize = 4096;
constexpr size_t kHistoryLimit = 8192;

struct CoreLog {
    bool open = false;
    bool to_file = false;
    std::string file_name;  // virtual path
    int32_t line_count = 0;
    int32_t level_counts[MV_LEVEL_COUNT] = {};
    int32_t verbose = 0;
    std::deque<LogEntry> history;
};

CoreLog g_log;
char g_format_buffer[kFormatBufferSize];  // shared by the three slots, guarded by PRINT

int32_t verbose_level() { return core().boot.logging_verbose_level; }

void write_text(FileHandle* file, const std::string& text) {
    fs::WriteFile(text.data(), static_cast<int32_t>(text.size()), file);
}

LogEntry stamped_entry(int32_t level, int32_t line, std::string text, std::string thread_name) {
    std::tm t = host::Host::local_time(host::current().epoch_seconds());
    return LogEntry{level,      line,      t.tm_year + 1900, t.tm_mon + 1,   t.tm_mday,
                    t.tm_hour,  t.tm_min,  t.tm_sec,         std::move(text), std::move(thread_name)};
}

// Opens, appends one line and closes again, through the file system. The caller
// holds PRINT, so the file system never logs while a lock of its own is held.
void append_to_file(const LogEntry& entry, bool named_thread) {
    FileHandle* file = fs::OpenFile(g_log.file_name.c_str(), "a");
    if (file == nullptr) return;  // this line is missing from the file; history keeps it
    char stamp[64];
    std::string line;
    if (named_thread) {
        std::snprintf(stamp, sizeof stamp, "%.4d: [%.2d:%.2d.%.2d] [", entry.line, entry.hour,
                      entry.minute, entry.second);
        line = stamp + entry.thread_name + "]> " + entry.text;
    } else {
        std::snprintf(stamp, sizeof stamp, "%.4d: [%.2d:%.2d.%.2d] ", entry.line, entry.hour,
                      entry.minute, entry.second);
        line = stamp + entry.text;
    }
    if (entry.text.empty() || entry.text.back() != '\n') line += '\n';
    write_text(file, line);
    fs::FlushFile(file);
    fs::CloseFile(file);
}

}  // namespace

// Records a text at a level; the caller holds PRINT.
void record_line(int32_t level, const std::string& text) {
    if (!g_log.open) return;

    size_t first_break = text.find('\n');
    if (first_break != std::string::npos && first_break + 1 != text.size()) {
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            if (end > start) record_line(level, text.substr(start, end - start));
            start = end + 1;
        }
        return;
    }

    if (level < 0 || level >= MV_LEVEL_COUNT) level = MV_LEVEL_ERROR;
    ++g_log.level_counts[level];
    if (level < g_log.verbose || text.empty()) return;

    ++g_log.line_count;
    std::string thread_name = services::current_thread_name();
    bool named_thread = !thread_name.empty();
    LogEntry entry = stamped_entry(level, g_log.line_count, text, named_thread ? thread_name : "MAIN");
    g_log.history.push_back(entry);
    if (g_log.history.size() > kHistoryLimit) {
        g_log.history.pop_front();
        g_log.history.pop_front();
        g_log.history.push_front(stamped_entry(MV_LEVEL_SYSTEM, 0, "...", ""));
    }
    if (g_log.to_file) append_to_file(entry, named_thread);
}

namespace {

// Formats into the shared buffer; the caller holds PRINT. Returns the formatter's
// count (the full length, even when the text was cut to the buffer).
int format_into_buffer(const char* format, va_list args) {
    int written = format != nullptr ? std::vsnprintf(g_format_buffer, kFormatBufferSize, format, args) : 0;
    if (written <= 0) g_format_buffer[0] = '\0';
    return written;
}

// Formats into the shared buffer and records; the caller holds PRINT.
int32_t format_and_record(int32_t level, const char* format, va_list args) {
    int written = format_into_buffer(format, args);
    record_line(level, g_format_buffer);
    return written >= static_cast<int>(kFormatBufferSize) ? -1 : written;
}

}  // namespace

int32_t Print(const char* format, ...) {
    if (verbose_level() > MV_LEVEL_INFO) return 0;
    services::CoreLockGuard guard(MV_LOCK_PRINT);
    va_list args;
    va_start(args, format);
    int32_t result = format_and_record(MV_LEVEL_INFO, format, args);
    va_end(args);
    return result;
}

int32_t Log(LogLevel level, const char* format, ...) {
    if (verbose_level() > level) return 0;
    services::CoreLockGuard guard(MV_LOCK_PRINT);
    va_list args;
    va_start(args, format);
    int32_t result = format_and_record(level, format, args);
    va_end(args);
    return result;
}

int32_t Popup(LogLevel level, const char* format, ...) {
    if (verbose_level() > level) return 0;
    ProgramInterface* prog = program();
    if (prog == nullptr || !prog->developer_mode) return 0;

    std::string text;
    {
        services::CoreLockGuard guard(MV_LOCK_PRINT);
        va_list args;
        va_start(args, format);
        format_into_buffer(format, args);
        va_end(args);
        text = g_format_buffer;
        if (core().init_done) record_line(level, "[POPUP] " + text.substr(0, 1023));
        if (!remember_popup_text(text)) return 1;
    }
    if (services::IsMainThread()) return ShowPopup(level, text.c_str());
    queue_popup(level, text);
    return 4;
}

void open_log() {
    g_log = CoreLog{};
    const BootSettings& boot = core().boot;
    g_log.verbose = boot.logging_verbose_level;
    if (!boot.console) return;

    g_log.to_file = boot.logging;
    if (g_log.to_file) {
        const std::string folder = "user://logs";
        fs::create_folders(folder);
        char name[300];
        int number = 1;
        for (; number <= 9998; ++number) {
            std::snprintf(name, sizeof name, "%s/mirvo-%.4d.log", folder.c_str(), number);
            FileHandle* existing = fs::OpenFile(name, "rb");
            if (existing == nullptr) break;
            fs::CloseFile(existing);
        }
        if (number > 9998) std::snprintf(name, sizeof name, "%s/mirvo-%.4d.log", folder.c_str(), 9999);
        FileHandle* file = fs::OpenFile(name, "wb");
        if (file == nullptr) {
            g_log.to_file = false;
            Log(MV_LEVEL_WARNING, "Unable to allocate file for the logs.\n");
            return;
        }
        char banner[64];
        std::snprintf(banner, sizeof banner, "Zelvik MV (API %.4d + core %.4d)\n", MV_API_VERSION,
                      MV_CORE_BUILD);
        write_text(file, banner);
        write_text(file, "--------------------------------\n");
        fs::CloseFile(file);
        g_log.file_name = name;
    }
    g_log.open = true;
    std::tm t = host::Host::local_time(host::current().epoch_seconds());
    Print("Logging started on %.2d-%.2d-%.2d.", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

void write_log_summary(int32_t files_left_open) {
    if (!g_log.open) return;
    Print("MIRVO log: %d errors, %d warnings, %d infos.\n", g_log.level_counts[MV_LEVEL_ERROR],
          g_log.level_counts[MV_LEVEL_WARNING], g_log.level_counts[MV_LEVEL_INFO]);
    Print("%d files left open..\n", files_left_open);
}

void close_log() {
    services::CoreLockGuard guard(MV_LOCK_PRINT);
    g_log.history.clear();
    g_log.open = false;
}

void record_last_line(const char* text) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (services::try_enter_core_lock(MV_LOCK_PRINT)) {
            record_line(MV_LEVEL_SYSTEM, text);
            services::leave_core_lock(MV_LOCK_PRINT);
            return;
        }
        host::current().sleep_ms(10);
    }
}

bool log_is_open() { return g_log.open; }

std::vector<LogEntry> log_history() {
    services::CoreLockGuard guard(MV_LOCK_PRINT);
    return {g_log.history.begin(), g_log.history.end()};
}

int32_t log_level_count(int level) {
    return level >= 0 && level < MV_LEVEL_COUNT ? g_log.level_counts[level] : 0;
}

int32_t log_line_count() { return g_log.line_count; }

std::string log_file_name() { return g_log.to_file ? g_log.file_name : std::string(); }

}  // namespace mirvo::runtime
