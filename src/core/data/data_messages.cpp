// Message routing of the data subsystem.
#include "data/data_messages.h"

#include <cstdarg>
#include <cstdio>

#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::data {

namespace {

constexpr size_t kMessageBufferSize = 4096;

DataMessageSink& sink() {
    // The sink is a function-local static, so it is built on first use and is empty until set.
    static DataMessageSink instance;
    return instance;
}

// This counts the live StartupReports on this thread, so nested ones keep start-up reporting on
// until the outermost one ends.
thread_local int t_startup_reports = 0;

void route(MessageRoute route, LogLevel level, const char* format, va_list args) {
    char text[kMessageBufferSize];
    // A failed format gives an empty message, and longer text is cut to 4095 characters.
    if (std::vsnprintf(text, sizeof text, format, args) < 0) text[0] = '\0';
    // Start-up problems are told before the sink is checked, so they are reported even when a sink
    // catches the message.
    if (t_startup_reports > 0 && level >= MV_LEVEL_WARNING)
        runtime::report_start_problem(level, text);
    // A non-empty sink takes every message and the core routes are skipped; setting an empty
    // function restores them.
    if (sink()) {
        sink()(DataMessage{route, level, text});
        return;
    }
    switch (route) {
        case MessageRoute::Popup:
            runtime::Popup(level, "%s", text);
            break;
        case MessageRoute::Print:
            runtime::Print("%s", text);
            break;
        case MessageRoute::StandardOutput:
            std::fputs(text, stdout);
            break;
    }
}

}  // namespace

void set_data_message_sink(DataMessageSink new_sink) {
    sink() = std::move(new_sink);
}

bool core_table_exists() {
    return runtime::core().table_built;
}

void report_popup(LogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    route(MessageRoute::Popup, level, format, args);
    va_end(args);
}

void report_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    route(MessageRoute::Print, MV_LEVEL_INFO, format, args);
    va_end(args);
}

void report_print_problem(const char* format, ...) {
    va_list args;
    va_start(args, format);
    route(MessageRoute::Print, MV_LEVEL_WARNING, format, args);
    va_end(args);
}

StartupReports::StartupReports() {
    ++t_startup_reports;
}
StartupReports::~StartupReports() {
    --t_startup_reports;
}

void report_standard_output(const char* format, ...) {
    va_list args;
    va_start(args, format);
    route(MessageRoute::StandardOutput, MV_LEVEL_INFO, format, args);
    va_end(args);
}

}  // namespace mirvo::data
