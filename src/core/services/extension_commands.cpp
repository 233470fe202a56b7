// Extension command dispatch. The core's own command handlers come before the back
// ends; until they exist every command goes straight to the back ends.
#include "services/extension_commands.h"

#include <cstdint>

#include "mirvo/backends.h"
#include "platform/implementation_libraries.h"
#include "runtime/core_state.h"

namespace mirvo::services {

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
    return offer_to_back_ends(name, argument);
}

}  // namespace mirvo::services
