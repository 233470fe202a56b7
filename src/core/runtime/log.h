// The core log: the Print, Log and Popup slots, message boxes, the log file and
// the in-memory history the console shows.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "mirvo/levels.h"

namespace mirvo::runtime {

// Interface slots 0 to 2.
int32_t Print(const char* format, ...) __attribute__((format(printf, 1, 2)));
int32_t Log(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
int32_t Popup(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The command-line tools run parts of the core (sequence building, packing) without
// a running core and so without a log: they see its Print, Log and Popup texts here.
using MessageEcho = void (*)(int32_t level, const char* text);
void set_message_echo(MessageEcho echo);

// Shows a text that must reach the user (any mode); see Popup for the results.
int32_t ShowPopup(LogLevel level, const char* text);
// The message box itself; Cancel ends the process with -1.
int32_t ShowMessageBox(LogLevel level, const char* text);

struct LogEntry {
    int32_t level = 0;
    int32_t line = 0;
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string text;
    std::string thread_name;  // empty: none
};

// Opening (pre-initialisation), summary and closing (shutdown).
void open_log();
// A start-up problem that must never go unsaid (a configuration that cannot be
// read, for one): written on standard error at once and recorded in the log, or
// kept until the log opens when it is not open yet.
void report_start_problem(LogLevel level, const std::string& text);
// Drops the problems kept for a log that never opened (a new run starts).
void forget_start_problems();
void write_log_summary(int32_t files_left_open);
void close_log();
// The last line of a run that ends at once (from any thread): recorded at SYSTEM
// when PRINT can be had within about a second, so a thread stuck while holding it
// cannot keep the process alive. Lines already recorded are on disk.
void record_last_line(const char* text);

// Read access for the console and for tests.
bool log_is_open();
std::vector<LogEntry> log_history();
// Lets `read` look at the history under PRINT without copying it; `read` must not
// log (the history would change under it).
void read_log_history(const std::function<void(const std::deque<LogEntry>&)>& read);
int32_t log_level_count(int level);
int32_t log_line_count();
std::string log_file_name();
// Lines that could not be written to the log file (a full disk, a size limit).
int32_t log_lines_not_written();

}  // namespace mirvo::runtime
