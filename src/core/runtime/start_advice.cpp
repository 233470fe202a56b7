// Advice lines for failed starts.
#include "runtime/start_advice.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "host/host.h"
#include "mirvo/levels.h"
#include "runtime/log.h"

namespace mirvo::runtime {

// Formats into a 2048-byte buffer, so a longer message is cut short by vsnprintf; the finished
// text goes to report_start_problem at ERROR level.
void Advise(const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    report_start_problem(MV_LEVEL_ERROR, text);
}

// The host's game folder followed directly by the file name the host derives from "prog.dll"; no
// separator is inserted between them.
std::string program_library_path() {
    return host::current().game_folder() + host::library_file_name("prog.dll");
}

}  // namespace mirvo::runtime
