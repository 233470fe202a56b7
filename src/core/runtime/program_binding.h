// Binding the program library: the record it fills, the checks of its fields,
// the events it receives, and unloading.
#pragma once

#include <cstdint>
#include <string>

#include "mirvo/event.h"
#include "mirvo/program.h"

namespace mirvo::runtime {

// Loads "prog.dll" and binds its record; false when binding failed. Ends the
// process when the library is missing (1) or built for another interface (0).
bool bind_program();
// Unloads the program library and forgets the record.
void unload_program();

// Derives the user folder names from the record and raises the missing-field
// warnings.
void check_program_parameters();
// Program folder name: the title with every character other than '-', a digit or
// a letter replaced by '_', "unknown" when empty.
std::string program_folder_name(const char* title);
// Developer folder name: the developer name cleaned the same way, "Mirvo" when
// empty, so that a name with "/" or ".." cannot move the user folder.
std::string developer_folder_name(const char* developer_name);

// The parameter-check event and the resolution choice before video start-up.
void send_parameter_check_event();

// Delivers an event to the program; the callback's result, or 0.
int32_t dispatch_event(const CoreEvent& event);

}  // namespace mirvo::runtime
