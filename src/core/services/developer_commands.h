// Commands answered only in developer mode: emulated advertisements and the
// social-service queries of mobile platforms, so a game can be tried on the desktop.
#pragma once

namespace mirvo::services {

// The result text, or null (also for a command that has no text to give).
const char* developer_command(const char* name, const char* argument);

}  // namespace mirvo::services
