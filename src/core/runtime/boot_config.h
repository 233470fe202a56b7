// The boot configuration: "prog.xml" (and "developer.xml") read at pre-initialisation,
// the build variant for the platform, the package lists and the resource manifests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mirvo::data {
struct DatamanNode;
}

namespace mirvo::runtime {

// Reads the configuration into the boot settings and the program record; false
// when "prog.xml" is missing or cannot be read, or no program is bound (start-up
// goes on with the defaults). Ends the process (-1) when no variant fits.
bool read_boot_configuration();
// Adds the package lists' packages to the search paths (after the resolution is chosen).
void apply_package_lists();

// The manifest node of a resource name, trying the image extensions for a name
// without one; null when no manifest has it.
const data::DatamanNode* find_manifest_entry(const char* name);

// A key of the chosen variant node, else of the "APPLICATION" node; null when missing.
const char* GetProductValue(const char* key);

// The input code an input name stands for ("RETURN" 13, "MOUSE_BUTTON_LEFT" 510,
// "GAMEPAD_1_BUTTON_A" 890...); 0 for unknown names.
int32_t input_code_of_name(const char* name);

// The frame time "fps_limit" gives: 1000 / (F + 2) milliseconds, truncated; none
// when F is -2 or below or not a number (the frame time then stays as it is).
std::optional<int32_t> frame_ms_of_fps_limit(double fps);

// Whether a package condition holds for a program of that size (exposed for tests).
bool package_condition_holds(const std::string& condition, int32_t width, int32_t height);

}  // namespace mirvo::runtime
