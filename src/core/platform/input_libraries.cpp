// The input libraries: up to eight back ends, loaded and initialised in the order
// the boot configuration names them, released at shutdown. Their libraries stay
// loaded until the process ends.
#include "mirvo/levels.h"
#include "platform/core_context.h"
#include "platform/implementation_libraries.h"
#include "platform/library_loading.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::platform {

namespace {

// Slot i holds the library of the back end at position i of the list.
host::LibraryHandle g_libraries[kMaxInputImps] = {};
InputImp* g_imps[kMaxInputImps] = {};
int32_t g_count = 0;

}  // namespace

void reset_input_libraries() {
    for (int32_t i = 0; i < kMaxInputImps; ++i) {
        g_libraries[i] = nullptr;
        g_imps[i] = nullptr;
    }
    g_count = 0;
}

bool load_input_library(const std::string& name) {
    host::Host& host = host::current();
    runtime::Log(MV_LEVEL_SYSTEM, "InputImp Library: '%s'\n", name.c_str());
    if (g_count >= kMaxInputImps) return false;

    const BackEndLibrary opened = open_back_end_library(name, "InputImp");
    if (opened.library == nullptr) return false;
    host::LibraryHandle& library = g_libraries[g_count];
    library = opened.library;
    auto get_interface = reinterpret_cast<MIRVO_InputImp_GetInterfaceFn>(opened.get_interface);
    InputImp* imp = get_interface();
    if (imp == nullptr || imp->ops == nullptr) {
        runtime::Log(MV_LEVEL_ERROR, "[FATAL] InputImp Library, GetInterface failed.\n");
        return false;
    }
    runtime::Log(MV_LEVEL_SYSTEM, "InputImp Library Loaded ok.\n");
    if (imp->ops->IsSupported == nullptr || !imp->ops->IsSupported(imp)) {
        runtime::Log(MV_LEVEL_WARNING, "InputImp is not supported on this system.\n");
        host.unload_library(library);
        library = nullptr;
        return false;
    }
    g_imps[g_count++] = imp;
    return true;
}

void load_input_libraries() {
    for (const std::string& name : runtime::core().boot.input_libraries)
        if (!name.empty()) load_input_library(name);
    for (int32_t i = 0; i < g_count; ++i)
        if (g_imps[i]->ops->InputInit != nullptr)
            g_imps[i]->ops->InputInit(g_imps[i], &core_context());
}

void release_input_libraries() {
    for (int32_t i = 0; i < g_count; ++i)
        if (g_imps[i]->ops->InputRelease != nullptr) g_imps[i]->ops->InputRelease(g_imps[i]);
}

void forget_input_libraries() {
    for (int32_t i = 0; i < kMaxInputImps; ++i) g_imps[i] = nullptr;
    g_count = 0;
}

InputImp* const* input_imps() {
    return g_imps;
}
int32_t input_imp_count() {
    return g_count;
}

}  // namespace mirvo::platform
