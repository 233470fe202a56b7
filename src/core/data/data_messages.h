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

// Each formats into a 4096-byte buffer, like the core's own log calls.
void report_popup(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void report_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
void report_standard_output(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace mirvo::data
