// Extension command dispatch: the core's own commands first, then the back ends.
// Of the core's commands, those of the input and drawing subsystems are here so far:
// "RawInput" "Refresh" and "Renderer" "EyeMode".
#include "services/extension_commands.h"

#include <cstdint>
#include <cstring>

#include "mirvo/backends.h"
#include "platform/implementation_libraries.h"
#include "platform/raw_input.h"
#include "render/frame.h"
#include "runtime/core_state.h"

namespace mirvo::services {

namespace {

bool is(const char* text, const char* expected) {
    return text != nullptr && std::strcmp(text, expected) == 0;
}

// A command of the core's: its text, or null to go on down the chain (also after a
// command that has no text to give).
const char* core_command(const char* name, const char* argument) {
    if (is(name, "RawInput") && is(argument, "Refresh")) {
        // Registers the raw mice again; whether their records reach the program
        // stays as the program asked at start-up.
        platform::refresh_raw_input();
        return nullptr;
    }
    if (is(name, "Renderer") && is(argument, "EyeMode")) {
        switch (render::current_eye()) {
            case 1:
                return "Left";
            case 2:
                return "Right";
            default:
                return "Mono";
        }
    }
    return nullptr;
}

}  // namespace

const char* offer_to_back_ends(const char* name, const char* argument) {
    RendImp* renderer = platform::renderer_imp();
    const ProgramInterface* program = runtime::program();
    if (renderer != nullptr && program != nullptr && program->renderer_ready &&
        renderer->ops->ExtensionCommand != nullptr) {
        if (intptr_t result = renderer->ops->ExtensionCommand(renderer, name, argument))
            return reinterpret_cast<const char*>(result);
    }
    InputImp* const* inputs = platform::input_imps();
    for (int32_t i = 0; i < platform::input_imp_count(); ++i) {
        InputImp* input = inputs[i];
        if (input == nullptr || input->ops->InputExtensionCommand == nullptr) continue;
        if (intptr_t result = input->ops->InputExtensionCommand(input, name, nullptr))
            return reinterpret_cast<const char*>(result);
    }
    return nullptr;
}

const char* ExtensionCommand(const char* name, const char* argument) {
    if (name == nullptr) return nullptr;
    if (const char* result = core_command(name, argument)) return result;
    return offer_to_back_ends(name, argument);
}

}  // namespace mirvo::services
