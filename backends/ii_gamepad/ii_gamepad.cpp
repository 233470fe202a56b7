// ii_gamepad: the gamepad input back end. Up to four pads through SDL's game
// controller API, written into the core's input tables once a frame; the commands
// "Gamepad Count" and "Gamepad Rumble" (see mirvo/gamepad.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "mirvo/backends.h"
#include "pads.h"

namespace ii_gamepad {
namespace {

// self_of casts an InputImp pointer back to this struct. That cast holds only because base is the
// first member and the pointer is the one MIRVO_InputImp_GetInterface hands out.
struct GamepadInput {
    InputImp base;
    Pads pads;
    // This holds the text a command returns. The pointer stays valid until the next command
    // overwrites it.
    char result[32];
};

GamepadInput& self_of(InputImp* imp) {
    return *reinterpret_cast<GamepadInput*>(imp);
}

bool8 IsSupported(InputImp* imp) {
    // Starting the controller subsystem also serves as the support test. Once it has started,
    // later calls answer true at once.
    return self_of(imp).pads.start() ? 1 : 0;
}

void InputInit(InputImp* imp, CoreContext* context) {
    // With no context the core stays null, and Pads then writes nothing to the input tables.
    self_of(imp).pads.set_core(context != nullptr ? context->core : nullptr);
}

void InputRelease(InputImp* imp) {
    self_of(imp).pads.stop();
}

void InputSetActive(InputImp* imp, bool8 active) {
    self_of(imp).pads.set_active(active != 0);
}

void InputFrameBegin(InputImp* imp) {
    self_of(imp).pads.frame_begin();
}

void InputFrameEnd(InputImp* imp) {
    self_of(imp).pads.frame_end();
}

// "<pad> <low> <high> <ms>", every word a number and nothing after them.
bool read_rumble(const char* words, int& pad, float& low, float& high, uint32_t& ms) {
    char* end = nullptr;
    // strtol and strtof skip leading whitespace, so words may be parted by any whitespace. After
    // the last number only spaces may follow. For example, "1 0.5 1 250" gives pad 1, low 0.5,
    // high 1 and 250 ms.
    const long pad_number = std::strtol(words, &end, 10);
    if (end == words) return false;
    const char* next = end;
    low = std::strtof(next, &end);
    if (end == next) return false;
    next = end;
    high = std::strtof(next, &end);
    if (end == next) return false;
    next = end;
    const long length = std::strtol(next, &end, 10);
    if (end == next || length < 0 || length > 0x7FFFFFFF) return false;
    while (*end == ' ') ++end;
    // Only the pad number is range-checked here. Strengths outside 0 to 1 are clamped later, in
    // Pads::rumble.
    if (*end != '\0' || pad_number < 0 || pad_number >= MV_GAMEPAD_MAX_PADS) return false;
    pad = static_cast<int>(pad_number);
    ms = static_cast<uint32_t>(length);
    return true;
}

// The rumble numbers travel in the name itself, after "Gamepad Rumble ". The answer is a pointer
// to result cast to intptr_t, or 0 for an unknown command.
intptr_t InputExtensionCommand(InputImp* imp, const char* name, const char* /*argument*/) {
    GamepadInput& self = self_of(imp);
    if (name == nullptr) return 0;
    if (std::strcmp(name, MV_GAMEPAD_COMMAND_COUNT) == 0) {
        std::snprintf(self.result, sizeof self.result, "%d", self.pads.connected());
        return reinterpret_cast<intptr_t>(self.result);
    }
    const size_t rumble_length = std::strlen(MV_GAMEPAD_COMMAND_RUMBLE);
    // A space must follow right after the command word, so a bare "Gamepad Rumble" with no numbers
    // answers 0.
    if (std::strncmp(name, MV_GAMEPAD_COMMAND_RUMBLE, rumble_length) == 0 &&
        name[rumble_length] == ' ') {
        int pad = 0;
        float low = 0.0f, high = 0.0f;
        uint32_t ms = 0;
        const bool done = read_rumble(name + rumble_length + 1, pad, low, high, ms) &&
                          self.pads.rumble(pad, low, high, ms);
        std::snprintf(self.result, sizeof self.result, "%s", done ? "OK" : "FAILED");
        return reinterpret_cast<intptr_t>(self.result);
    }
    return 0;
}

// Designated initializers must follow the declaration order, which is why the reserved slots are
// listed explicitly as null.
const InputImpOps kOps = {
    .reserved_0 = nullptr,
    .IsSupported = IsSupported,
    .reserved_2 = nullptr,
    .InputInit = InputInit,
    .InputRelease = InputRelease,
    .InputSetActive = InputSetActive,
    .InputFrameBegin = InputFrameBegin,
    .InputFrameEnd = InputFrameEnd,
    .reserved_8 = nullptr,
    .InputExtensionCommand = InputExtensionCommand,
};

// base points at kOps. The pads start empty and inactive-free, with active_ true, and result
// starts zeroed.
GamepadInput g_input = {{&kOps}, {}, {}};

}  // namespace
}  // namespace ii_gamepad

MV_EXPORT InputImp* MIRVO_InputImp_GetInterface(void) {
    return &ii_gamepad::g_input.base;
}
