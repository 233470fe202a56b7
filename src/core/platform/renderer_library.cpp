// The renderer library: loaded once its name is known, checked, bound, and
// unloaded at shutdown. Binding rebuilds the interface table for the renderer.
#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "platform/library_loading.h"
#include "runtime/core_state.h"
#include "runtime/interface_table.h"
#include "runtime/log.h"

namespace mirvo::platform {

namespace {

// A library is held without a renderer when its export gave no object: it stays
// loaded until the next load attempt or the unload at shutdown.
host::LibraryHandle g_library = nullptr;
RendImp* g_renderer = nullptr;
bool g_library_missing = false;  // the last load found no library that loads

void free_held_library() {
    if (g_library != nullptr) host::current().unload_library(g_library);
    g_library = nullptr;
}

}  // namespace

void reset_renderer_library() {
    g_library_missing = false;
    g_library = nullptr;
    g_renderer = nullptr;
}

RendImp* load_renderer_library() {
    if (g_renderer != nullptr) return g_renderer;
    const std::string name = runtime::core().boot.renderer_library;

    runtime::Log(MV_LEVEL_SYSTEM, "Using RendImp Library: '%s': ", name.c_str());
    if (!directx_allows_renderer(name)) return nullptr;

    free_held_library();
    const BackEndLibrary opened = open_back_end_library(name, "RendImp");
    g_library_missing = opened.library == nullptr;
    if (opened.library == nullptr) return nullptr;
    host::LibraryHandle library = opened.library;
    auto get_interface = reinterpret_cast<MIRVO_RendImp_GetInterfaceFn>(opened.get_interface);
    g_library = library;
    RendImp* renderer = get_interface();
    if (renderer == nullptr || renderer->ops == nullptr) {
        runtime::Log(MV_LEVEL_ERROR, "[FATAL] RendImp Library, GetInterface failed.\n");
        return nullptr;
    }
    const RendImpOps& ops = *renderer->ops;
    if (ops.IsSupported == nullptr || !ops.IsSupported(renderer)) {
        runtime::Log(MV_LEVEL_WARNING, "RendImp is not supported on this system.\n");
        free_held_library();
        return nullptr;
    }
    const char* description =
        ops.GetDescription != nullptr ? ops.GetDescription(renderer) : nullptr;
    runtime::Log(MV_LEVEL_SYSTEM, "%s.\n", description != nullptr ? description : "");
    g_renderer = renderer;

    std::optional<int32_t> colour_order;
    if (ops.GetVertexColorOrder != nullptr) colour_order = ops.GetVertexColorOrder(renderer);
    runtime::build_interface_table(colour_order);
    if (ops.SetCoreInterface != nullptr) ops.SetCoreInterface(renderer, runtime::interface_table());
    return renderer;
}

void ensure_renderer_library() {
    if (g_renderer == nullptr) load_renderer_library();
}

void unload_renderer_library() {
    free_held_library();
    g_renderer = nullptr;
}

bool renderer_library_missing() { return g_library_missing; }

RendImp* renderer_imp() {
    return g_renderer;
}

}  // namespace mirvo::platform
