// What to fix after a failed start: one line of ours after the system's own
// message, on the log and on standard error (seen also when no log file is written
// yet and no box can be shown).
#pragma once

#include <string>

namespace mirvo::runtime {

// Writes "mirvo: <text>" to standard error and logs the text at ERROR (kept for
// the log when it is not open yet).
void Advise(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The program library's file as the host looks for it, for messages.
std::string program_library_path();

}  // namespace mirvo::runtime
