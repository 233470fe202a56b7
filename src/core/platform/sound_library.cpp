// The sound library: loaded and initialised at start-up, shut down and unloaded at
// shutdown. Whenever no loaded back end is in use, the null one is.
#include "mirvo/levels.h"
#include "platform/core_context.h"
#include "platform/implementation_libraries.h"
#include "platform/library_loading.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::platform {

namespace {

host::LibraryHandle g_library = nullptr;
SoundImp* g_current = nullptr;

}  // namespace

void reset_sound_library() {
    g_library = nullptr;
    g_current = null_sound_imp();
}

SoundImp* load_sound_library(const std::string& name) {
    if (g_library != nullptr) unload_sound_library();

    runtime::Log(MV_LEVEL_SYSTEM, "SoundImp Library: '%s'\n", name.c_str());
    const BackEndLibrary opened = open_back_end_library(name, "SoundImp");
    if (opened.library == nullptr) return nullptr;
    host::LibraryHandle library = opened.library;
    auto get_interface = reinterpret_cast<MIRVO_SoundImp_GetInterfaceFn>(opened.get_interface);
    // From here the library stays loaded until it is unloaded as the sound library.
    g_library = library;
    SoundImp* imp = get_interface();
    if (imp == nullptr || imp->ops == nullptr) {
        runtime::Log(MV_LEVEL_ERROR, "[FATAL] SoundImp Library, GetInterface failed.\n");
        return nullptr;
    }
    runtime::Log(MV_LEVEL_SYSTEM, "SoundImp Library Loaded ok.\n");
    return imp;
}

bool start_sound_library() {
    runtime::CoreState& state = runtime::core();
    SoundImp* imp = load_sound_library(state.boot.sound_library);
    bool started = imp != nullptr && imp->ops->SoundInit != nullptr &&
                   imp->ops->SoundInit(imp, &core_context(), &state.applied_parameters);
    g_current = started ? imp : null_sound_imp();
    return started;
}

void release_sound_library() {
    if (g_current->ops->SoundShutdown != nullptr) g_current->ops->SoundShutdown(g_current);
    unload_sound_library();
}

void unload_sound_library() {
    if (g_library != nullptr) {
        runtime::Log(MV_LEVEL_SYSTEM, "Unloading SoundImp Library.\n");
        host::current().unload_library(g_library);
        g_library = nullptr;
    }
    g_current = null_sound_imp();
}

SoundImp* sound_imp() {
    return g_current != nullptr ? g_current : null_sound_imp();
}

}  // namespace mirvo::platform
