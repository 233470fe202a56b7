// The part of the core the font tool runs on: the file system with "res://" at a
// folder of the author's choosing, the log kept in memory, the image loaders, and
// a host without windows whose message boxes are lines on standard error.
#pragma once

#include <string>

namespace mirvo::font_tool {

// Starts the core's file system with `folder` as the resource folder. Once only.
void start_core(const std::string& folder);

// The warnings and errors the core logged since the last call, one line each, in
// order (popups are written to standard error as they come).
void report_logged_problems();

// How many popups and logged warnings or errors the core raised so far.
int problems_reported();

}  // namespace mirvo::font_tool
