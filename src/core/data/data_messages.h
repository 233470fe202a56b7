// Where the XML reader and Dataman send their messages: the core's Popup and Print,
// or standard output before the core interface table exists. Tests and fuzzers may
// catch them instead.
#pragma once

#include <functional>
#include <string>

#include "mirvo/levels.h"

namespace mirvo::data {

enum class MessageRoute { Popup, Print, StandardOutput };

struct DataMessage {
    MessageRoute route = MessageRoute::Print;
    LogLevel level = MV_LEVEL_INFO;
    std::string text;
};

using DataMessageSink = std::function<void(const DataMessage&)>;

// Replaces the core's routes with a sink; an empty sink restores them. Not for use
// while another thread is reading XML.
void set_data_message_sink(DataMessageSink sink);

// Whether the core interface table has been built (the core is running).
bool core_table_exists();

// While one lives on a thread, the warnings and errors that thread's XML reading
// reports are also said as start-up problems (standard error and the log), so a
// damaged configuration never fails in silence.
class StartupReports {
  public:
    StartupReports();
    ~StartupReports();
    StartupReports(const StartupReports&) = delete;
    StartupReports& operator=(const StartupReports&) = delete;
};

// Each formats into a 4096-byte buffer, like the core's own log calls.
void report_popup(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void report_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A Print that tells of a problem: a warning among start-up reports.
void report_print_problem(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report_standard_output(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace mirvo::data
