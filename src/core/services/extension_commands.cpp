// Extension command dispatch. The tables are tried in a fixed order and the first
// text ends the call: desktop services, the command-line language, in developer
// mode the emulated mobile services, the core's own services (some of which end
// the call without a text), and last the back ends.
#include "services/extension_commands.h"

#include <cstdint>
#include <cstring>

#include "mirvo/backends.h"
#include "platform/implementation_libraries.h"
#include "runtime/core_state.h"
#include "services/ad_placeholder.h"
#include "services/core_commands.h"
#include "services/desktop_commands.h"
#include "services/developer_commands.h"
#include "services/language.h"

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
    if (const char* result = desktop_command(name, argument)) return result;
    if (std::strcmp(name, "GetLanguage") == 0) {
        if (const char* language = GetLanguage()) return language;
    }
    const ProgramInterface* program = runtime::program();
    if (program != nullptr && program->developer_mode) {
        if (const char* result = developer_command(name, argument)) return result;
    }
    const CoreAnswer answer = core_command(name, argument);
    if (answer.text != nullptr || answer.ends) return answer.text;
    return offer_to_back_ends(name, argument);
}

void reset_extension_commands() { hide_ad(); }

}  // namespace mirvo::services
