// Input names as the configuration writes them, and the codes they stand for.
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/boot_config.h"

namespace mirvo::runtime {

namespace {

// Pairs a configuration name with its input code. Several names can share one code, as BACK and
// BACKSPACE (8) or MOUSE_BUTTON_0 and MOUSE_BUTTON_LEFT (510).
struct NamedCode {
    const char* name;
    int32_t code;
};

// Searched first, name by name, with an exact case-sensitive compare; the first entry that matches
// gives the code.
constexpr NamedCode kNames[] = {
    {"BACK", 8},       {"BACKSPACE", 8},  {"TAB", 9},         {"CLEAR", 12},      {"RETURN", 13},
    {"SHIFT", 16},     {"CONTROL", 17},   {"ALT", 18},        {"ESCAPE", 27},     {"SPACE", 32},
    {"PAGEUP", 33},    {"PAGEDOWN", 34},  {"END", 35},        {"HOME", 36},       {"LEFT", 37},
    {"UP", 38},        {"RIGHT", 39},     {"DOWN", 40},       {"SELECT", 41},     {"INSERT", 45},
    {"DELETE", 46},    {"HELP", 47},      {"MENU", 300},      {"MOUSE_X", 504},   {"MOUSE_Y", 505},
    {"MOUSE_Z", 506},  {"MOUSE_WHEEL", 507}, {"MOUSE_BUTTON_0", 510}, {"MOUSE_BUTTON_LEFT", 510},
    {"MOUSE_BUTTON_1", 511}, {"MOUSE_BUTTON_RIGHT", 511}, {"MOUSE_BUTTON_2", 512},
    {"MOUSE_BUTTON_3", 513}, {"MOUSE_BUTTON_4", 514}, {"MOUSE_BUTTON_5", 515},
    {"MOUSE_BUTTON_6", 516}, {"MOUSE_BUTTON_7", 517}, {"ACCELEROMETER_X", 1610},
    {"ACCELEROMETER_Y", 1611}, {"ACCELEROMETER_Z", 1612}, {"VOLUME_UP", 1632}, {"VOLUME_DOWN", 1633},
};

// Control codes are offsets inside one pad's block of 64 codes; gamepad_code adds them to 800 + 64
// * pad.
constexpr NamedCode kGamepadControls[] = {
    {"LEFT_TRIGGER", 1},  {"RIGHT_TRIGGER", 2},   {"LEFT_THUMB_X", 4},       {"LEFT_THUMB_Y", 5},
    {"RIGHT_THUMB_X", 6}, {"RIGHT_THUMB_Y", 7},   {"DPAD_UP", 10},           {"DPAD_DOWN", 11},
    {"DPAD_LEFT", 12},    {"DPAD_RIGHT", 13},     {"BUTTON_START", 20},      {"BUTTON_BACK", 21},
    {"BUTTON_LEFT_THUMB", 22}, {"BUTTON_RIGHT_THUMB", 23}, {"BUTTON_LEFT_SHOULDER", 24},
    {"BUTTON_RIGHT_SHOULDER", 25}, {"BUTTON_A", 26}, {"BUTTON_B", 27}, {"BUTTON_X", 28},
    {"BUTTON_Y", 29},
};

// "GAMEPAD_", a pad digit 0 to 3, "_" and a control name.
int32_t gamepad_code(const char* name) {
    // "GAMEPAD_" is 8 characters, so the pad digit sits at index 8, the "_" at 9 and the control
    // name from 10. For example, "GAMEPAD_1_BUTTON_A" gives 800 + 64 * 1 + 26 = 890. Index 9 is
    // read only after index 8 held a digit, so a short name stops at its terminator.
    if (std::strncmp(name, "GAMEPAD_", 8) != 0) return 0;
    char pad = name[8];
    if (pad < '0' || pad > '3' || name[9] != '_') return 0;
    for (const NamedCode& control : kGamepadControls)
        if (std::strcmp(name + 10, control.name) == 0) return 800 + 64 * (pad - '0') + control.code;
    return 0;
}

}  // namespace

int32_t input_code_of_name(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    for (const NamedCode& entry : kNames)
        if (std::strcmp(name, entry.name) == 0) return entry.code;
    // A name of one character that is not in kNames: digits and capitals stand for their own
    // character code, and a lowercase letter is taken as its capital ("a" gives 65). Any other
    // single character gives 0 and is never tried as a gamepad name.
    if (name[1] == '\0') {
        char c = name[0];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return c;
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
        return 0;
    }
    return gamepad_code(name);
}

}  // namespace mirvo::runtime
