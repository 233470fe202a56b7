// The core log: formatting under PRINT, the history, the level counters and the
// numbered log file in user://logs, opened and closed for every line.
#include "runtime/log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "console/console_state.h"
#include "fs/disk_opener.h"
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
    int32_t lines_not_written = 0;  // lines missing from the file
    std::deque<LogEntry> history;
};

CoreLog g_log;

// Start-up problems said before the log was open, recorded once it opens.
struct StartProblem {
    LogLevel level;
    std::string text;
};
std::mutex g_start_problems_mutex;
std::vector<StartProblem> g_start_problems;
// A run whose log never opens (logging off) would otherwise keep every popup it
// raises: the list keeps the first ones and counts the rest.
constexpr size_t kStartProblemsKept = 256;
size_t g_start_problems_dropped = 0;

void keep_start_problem(LogLevel level, const std::string& line) {
    std::lock_guard lock(g_start_problems_mutex);
    if (g_start_problems.size() < kStartProblemsKept)
        g_start_problems.push_back({level, line});
    else
        ++g_start_problems_dropped;
}
char g_format_buffer[kFormatBufferSize];  // shared by the three slots, guarded by PRINT

int32_t verbose_level() { return core().boot.logging_verbose_level; }

bool write_text(FileHandle* file, const std::string& text) {
    return fs::WriteFile(text.data(), static_cast<int32_t>(text.size()), file) ==
           static_cast<int32_t>(text.size());
}

LogEntry stamped_entry(int32_t level, int32_t line, std::string text, std::string thread_name) {
    std::tm t = host::Host::local_time(host::current().epoch_seconds());
    return LogEntry{level,      line,      t.tm_year + 1900, t.tm_mon + 1,   t.tm_mday,
                    t.tm_hour,  t.tm_min,  t.tm_sec,         std::move(text), std::move(thread_name)};
}

// A line is missing from the file (history keeps it); the first one is said on
// standard error, since the log itself cannot carry the news.
void note_line_not_written() {
    if (g_log.lines_not_written++ == 0)
        std::fprintf(stderr, "mirvo: cannot write to the log file %s: lines are missing from it\n",
                     fs::host_path(g_log.file_name).c_str());
}

// Every line but an INFO one names its level, so the summary's counts can be
// matched to lines ("grep WARNING:").
std::string level_mark(int32_t level) {
    switch (level) {
        case MV_LEVEL_INFO: return "";
        case MV_LEVEL_WARNING: return "WARNING: ";
        case MV_LEVEL_ERROR: return "ERROR: ";
        case MV_LEVEL_SYSTEM: return "SYSTEM: ";
        default: return "LEVEL " + std::to_string(level) + ": ";
    }
}

// Opens, appends one line and closes again, through the file system. The caller
// holds PRINT, so the file system never logs while a lock of its own is held.
void append_to_file(const LogEntry& entry, bool named_thread) {
    FileHandle* file = fs::OpenFile(g_log.file_name.c_str(), "a");
    if (file == nullptr) {
        note_line_not_written();
        return;
    }
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%.4d: [%.2d:%.2d.%.2d] ", entry.line, entry.hour,
                  entry.minute, entry.second);
    std::string line = stamp + level_mark(entry.level);
    if (named_thread) line += "[" + entry.thread_name + "]> ";
    line += entry.text;
    if (entry.text.empty() || entry.text.back() != '\n') line += '\n';
    const bool written = write_text(file, line);
    fs::FlushFile(file);
    const bool failed = !written || fs::write_failed(file);
    fs::CloseFile(file);
    if (failed) note_line_not_written();
}

// The number of a log file name "mirvo-NNNN.log" (four digits), else 0.
int log_number_of(const std::string& name) {
    if (name.size() != 14 || name.compare(0, 6, "mirvo-") != 0 || name.compare(10, 4, ".log") != 0)
        return 0;
    int number = 0;
    for (size_t i = 6; i < 10; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// The log file's number: the lowest of 1 to 9999 that no file in the logs folder
// has, found with one listing of the folder rather than a lookup per number. When
// every number is taken, the oldest file is reused (`reused` is set) so that the
// last run's log is kept.
int choose_log_number(const std::string& host_folder, bool& reused) {
    namespace stdfs = std::filesystem;
    constexpr int kLastNumber = 9999;
    std::vector<bool> taken(kLastNumber + 1, false);
    std::vector<stdfs::file_time_type> times(kLastNumber + 1);
    std::error_code error;
    if (!host_folder.empty()) {
        for (stdfs::directory_iterator it(host_folder, error), end; !error && it != end;
             it.increment(error)) {
            const std::string name = it->path().filename().string();
            const int number = log_number_of(name);
            if (number == 0) continue;
            taken[number] = true;
            std::error_code time_error;
            times[number] = it->last_write_time(time_error);
        }
    }
    reused = false;
    for (int number = 1; number <= kLastNumber; ++number)
        if (!taken[number]) return number;
    reused = true;
    int oldest = 1;
    for (int number = 2; number <= kLastNumber; ++number)
        if (times[number] < times[oldest]) oldest = number;
    return oldest;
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

namespace {

MessageEcho g_echo = nullptr;

void echo_message(int32_t level, const char* format, va_list args) {
    char text[kFormatBufferSize];
    if (format == nullptr || std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
    g_echo(level, text);
}

}  // namespace

void set_message_echo(MessageEcho echo) { g_echo = echo; }

int32_t Print(const char* format, ...) {
    if (g_echo != nullptr) {
        va_list args;
        va_start(args, format);
        echo_message(MV_LEVEL_INFO, format, args);
        va_end(args);
    }
    if (verbose_level() > MV_LEVEL_INFO) return 0;
    services::CoreLockGuard guard(MV_LOCK_PRINT);
    va_list args;
    va_start(args, format);
    int32_t result = format_and_record(MV_LEVEL_INFO, format, args);
    va_end(args);
    return result;
}

int32_t Log(LogLevel level, const char* format, ...) {
    if (g_echo != nullptr) {
        va_list args;
        va_start(args, format);
        echo_message(level, format, args);
        va_end(args);
    }
    if (verbose_level() > level) return 0;
    services::CoreLockGuard guard(MV_LOCK_PRINT);
    va_list args;
    va_start(args, format);
    int32_t result = format_and_record(level, format, args);
    va_end(args);
    return result;
}

int32_t Popup(LogLevel level, const char* format, ...) {
    if (g_echo != nullptr) {
        va_list args;
        va_start(args, format);
        echo_message(level, format, args);
        va_end(args);
    }
    if (verbose_level() > level) return 0;
    ProgramInterface* prog = program();
    const bool shown = prog != nullptr && prog->developer_mode;

    std::string text;
    {
        services::CoreLockGuard guard(MV_LOCK_PRINT);
        va_list args;
        va_start(args, format);
        format_into_buffer(format, args);
        va_end(args);
        text = g_format_buffer;
        // Every popup reaches the log, shown or not, so a player's log tells what a
        // developer would have seen; one raised before the log opens waits for it.
        const std::string line = "[POPUP] " + text.substr(0, 1023);
        if (g_log.open) {
            record_line(level, line);
        } else {
            keep_start_problem(level, line);
        }
        if (!shown) return 0;
        if (!remember_popup_text(text)) return 1;
    }
    if (services::IsMainThread()) return ShowPopup(level, text.c_str());
    queue_popup(level, text);
    return 4;
}

namespace {

// Records the start-up problems said before the log opened.
void record_start_problems() {
    std::vector<StartProblem> problems;
    size_t dropped = 0;
    {
        std::lock_guard lock(g_start_problems_mutex);
        problems.swap(g_start_problems);
        std::swap(dropped, g_start_problems_dropped);
    }
    for (const StartProblem& problem : problems) Log(problem.level, "%s", problem.text.c_str());
    if (dropped > 0)
        Log(MV_LEVEL_WARNING, "%zu more messages from before the log opened were not kept", dropped);
}

}  // namespace

void report_start_problem(LogLevel level, const std::string& text) {
    std::string line = text;
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "mirvo: %s\n", line.c_str());
    std::fflush(stderr);
    if (g_log.open) {
        Log(level, "%s", line.c_str());
        return;
    }
    keep_start_problem(level, line);
}

void forget_start_problems() {
    std::lock_guard lock(g_start_problems_mutex);
    g_start_problems.clear();
    g_start_problems_dropped = 0;
}

void open_log() {
    g_log = CoreLog{};
    const BootSettings& boot = core().boot;
    console::reset_console(boot.console_toggle_key);
    g_log.verbose = boot.logging_verbose_level;
    if (!boot.console) return;

    g_log.to_file = boot.logging;
    bool reused = false;
    if (g_log.to_file) {
        const std::string folder = "user://logs";
        fs::create_folders(folder);
        const int number = choose_log_number(fs::host_path(folder), reused);
        char name[300];
        std::snprintf(name, sizeof name, "%s/mirvo-%.4d.log", folder.c_str(), number);
        errno = 0;
        FileHandle* file = fs::OpenFile(name, "wb");
        const int open_error = errno;
        bool written = false;
        if (file != nullptr) {
            char banner[64];
            std::snprintf(banner, sizeof banner, "Mirvo (API %.4d + core %.4d)\n",
                          MV_API_VERSION, MV_CORE_BUILD);
            written = write_text(file, banner) &&
                      write_text(file, "--------------------------------\n");
            fs::FlushFile(file);
            written = written && !fs::write_failed(file);
            fs::CloseFile(file);
        }
        if (!written) {
            g_log.to_file = false;
            const std::string path = fs::host_path(name);
            const std::string reason = file != nullptr ? "it cannot be written"
                                       : path.empty()  ? "there is no user folder"
                                       : open_error != 0 ? std::strerror(open_error)
                                                         : "it cannot be opened";
            std::fprintf(stderr, "mirvo: cannot create the log file %s: %s; this run has no log\n",
                         path.empty() ? name : path.c_str(), reason.c_str());
            Log(MV_LEVEL_WARNING, "Unable to allocate file for the logs.\n");
            return;
        }
        g_log.file_name = name;
        host::current().note_log_file(fs::host_path(name));
    }
    g_log.open = true;
    std::tm t = host::Host::local_time(host::current().epoch_seconds());
    Print("Logging started on %.2d-%.2d-%.2d.", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    if (reused)
        Log(MV_LEVEL_WARNING,
            "Log numbers 0001 to 9999 are all taken: reusing the oldest log file, '%s'.",
            g_log.file_name.c_str());
    record_start_problems();
}

void write_log_summary(int32_t files_left_open) {
    if (!g_log.open) return;
    Print("MIRVO log: %d errors, %d warnings, %d infos.\n", g_log.level_counts[MV_LEVEL_ERROR],
          g_log.level_counts[MV_LEVEL_WARNING], g_log.level_counts[MV_LEVEL_INFO]);
    Print("%d files left open..\n", files_left_open);
}

void close_log() {
    services::CoreLockGuard guard(MV_LOCK_PRINT);
    if (g_log.open && g_log.to_file) host::current().note_log_file("");
    g_log.history.clear();
    g_log.open = false;
    console::close_console();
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

void read_log_history(const std::function<void(const std::deque<LogEntry>&)>& read) {
    services::CoreLockGuard guard(MV_LOCK_PRINT);
    read(g_log.history);
}

int32_t log_level_count(int level) {
    return level >= 0 && level < MV_LEVEL_COUNT ? g_log.level_counts[level] : 0;
}

int32_t log_line_count() { return g_log.line_count; }

std::string log_file_name() { return g_log.to_file ? g_log.file_name : std::string(); }

int32_t log_lines_not_written() { return g_log.lines_not_written; }

}  // namespace mirvo::runtime
