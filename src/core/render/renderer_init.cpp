// Renderer start-up and shutdown: the parameters tried and rolled back, the
// batcher's buffers, and the bitmaps and font atlases restored on a new device.
#include "render/renderer_init.h"

#include <atomic>

#include "mirvo/core_locks.h"
#include "mirvo/event.h"
#include "mirvo/levels.h"
#include "platform/core_context.h"
#include "platform/implementation_libraries.h"
#include "render/draw_batcher.h"
#include "render/renderer_residents.h"
#include "runtime/core_state.h"
#include "runtime/interface_table.h"
#include "runtime/log.h"
#include "runtime/program_binding.h"
#include "services/core_locks.h"
#include "services/named_mutexes.h"

namespace mirvo::render {

namespace {

bool same_mode(const ParameterBlock& a, const ParameterBlock& b) {
    return a.width == b.width && a.height == b.height && a.windowed == b.windowed;
}

bool call_init(RendImp* renderer) {
    return renderer->ops->Init(renderer, runtime::interface_table(), &platform::core_context(),
                               &runtime::core().applied_parameters) != 0;
}

// The program's callback gets it directly: the dispatcher would drop it while
// initialisation is still running.
void send_target_event(Bitmap* bitmap) {
    ProgramInterface* prog = runtime::program();
    if (prog == nullptr || prog->event == nullptr) return;
    CoreEvent event{};
    event.type = MV_EVENT_TARGET_RECREATED;
    event.arg.p = bitmap;
    prog->event(event);
}

// Puts every live bitmap back on the renderer: render targets are made again (and
// the program told, so it can redraw them), the others reloaded as their cache
// mode says. Hibernated and queued bitmaps are left to their own paths.
void restore_bitmaps(RendImp* renderer) {
    RendererResidents& residents = renderer_residents();
    const ProgramInterface* prog = runtime::program();
    const bool counting = prog != nullptr && prog->reference_counting;
    for (int32_t index = 0; index < residents.bitmap_capacity(); ++index) {
        Bitmap* bitmap = residents.bitmap_entry(index);
        if (bitmap == nullptr || bitmap->name == nullptr || bitmap->name[0] == '!') continue;
        // Hibernated: no references and nothing kept. A bitmap taken back at count 0
        // (GetBitmap counts once a run) keeps its mode and comes back like any other.
        std::atomic_ref<uint8_t> mode(bitmap->cache_mode);  // lookups read it without a lock
        if (counting && bitmap->ref_count < 1 && mode.load() == 0) continue;
        {
            services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
            if (residents.queued_for_upload(bitmap)) {
                runtime::Print("Bitmap '%s' already queued for upload.", bitmap->name);
                continue;
            }
        }
        if (bitmap->flags & MV_BITMAP_RENDER_TARGET) {
            renderer->ops->CreateRenderTarget(renderer, bitmap);
            // Marked like an upload, so that the texture is freed like any other.
            if (bitmap->hw.renderer_data != nullptr) bitmap->hw.loaded = 1;
            send_target_event(bitmap);
        } else {
            // A cache mode of 0xff counts as none applied, so setting the saved mode
            // again does all its work.
            const uint8_t saved = mode.exchange(0xff);
            residents.set_cache_mode(bitmap, saved);
        }
        residents.set_frame(bitmap, 0);
    }
}

void restore_font_atlases() {
    RendererResidents& residents = renderer_residents();
    for (int32_t index = 0; index < residents.font_capacity(); ++index) {
        Font* font = residents.font_entry(index);
        if (font != nullptr && residents.font_has_name(font)) residents.recreate_font_atlas(font);
    }
}

void drop_renderer_data() {
    RendererResidents& residents = renderer_residents();
    residents.settle_queued_releases();
    for (int32_t index = 0; index < residents.bitmap_capacity(); ++index) {
        Bitmap* bitmap = residents.bitmap_entry(index);
        if (bitmap == nullptr || bitmap->name == nullptr) continue;
        if (bitmap->lock != nullptr) services::LockMutex(bitmap->lock);
        residents.drop_hardware_data(bitmap);
        if (bitmap->lock != nullptr) services::UnlockMutex(bitmap->lock);
    }
    for (int32_t index = 0; index < residents.font_capacity(); ++index) {
        Font* font = residents.font_entry(index);
        if (font == nullptr) continue;
        Bitmap* atlas = residents.font_atlas(font);
        if (atlas != nullptr && atlas->pixels != nullptr) residents.free_on_renderer(atlas);
        residents.drop_glyph_textures(font);
    }
}

}  // namespace

void send_render_target_events() {
    RendererResidents& residents = renderer_residents();
    for (int32_t index = 0; index < residents.bitmap_capacity(); ++index) {
        Bitmap* bitmap = residents.bitmap_entry(index);
        if (bitmap != nullptr && bitmap->name != nullptr && (bitmap->flags & MV_BITMAP_RENDER_TARGET))
            send_target_event(bitmap);
    }
}

void normalise_parameters(ParameterBlock& block) {
    bool windowed = block.windowed != 0;
    if (!windowed && (block.width < 640 || block.height < 480)) windowed = true;
    if (!runtime::core().boot.forced_variant.empty()) windowed = true;
    block.windowed = windowed ? 1 : 0;
}

bool InitRenderer() {
    runtime::CoreState& state = runtime::core();
    RendImp* renderer = platform::renderer_imp();
    if (renderer == nullptr) {
        runtime::Print("Renderer doesn't exist, can't continue with init.");
        return false;
    }
    // Each round tries the requested mode once and, when that fails, the last mode
    // that worked; init_failures ends the rounds.
    for (;;) {
        if (state.renderer_ready) {
            runtime::Print("Renderer in ready state, shutting it down before new init.");
            ShutdownRenderer();
        }
        const ParameterBlock fallback = state.applied_parameters;
        state.renderer_ready = false;
        ParameterBlock& applied = state.applied_parameters;
        applied.width = state.requested_parameters.width;
        applied.height = state.requested_parameters.height;
        applied.windowed = state.requested_parameters.windowed;
        normalise_parameters(applied);
        runtime::Log(MV_LEVEL_SYSTEM, "Renderer Initializing: %dx%d %s..", applied.width,
                     applied.height, applied.windowed ? "windowed" : "fullscreen");
        if (call_init(renderer)) {
            state.init_failures = 0;
            break;
        }
        ++state.init_failures;
        if (state.init_failures > 2 || same_mode(applied, fallback)) {
            runtime::Popup(MV_LEVEL_ERROR,
                           "Unable to initialize the renderer.\n\nPlease try updating your display "
                           "adapter drivers and rebooting.");
            return false;
        }
        state.applied_parameters = fallback;
        runtime::Log(MV_LEVEL_SYSTEM, "Rolling back parms..");
        if (call_init(renderer)) break;
        renderer = platform::renderer_imp();
        if (renderer == nullptr) {
            runtime::Print("Renderer doesn't exist, can't continue with init.");
            return false;
        }
    }
    runtime::Log(MV_LEVEL_SYSTEM, "Renderer Initialization done.");

    start_batching(renderer);
    create_batch_buffers(renderer);

    if (ProgramInterface* prog = runtime::program()) prog->renderer_ready = 1;
    state.pixel_order = renderer->ops->GetPixelOrder(renderer);
    state.vertex_color_order = renderer->ops->GetVertexColorOrder(renderer);

    resend_depth_state(renderer);
    restore_bitmaps(renderer);
    restore_font_atlases();

    state.renderer_ready = true;
    return true;
}

void ShutdownRenderer() {
    runtime::Log(MV_LEVEL_SYSTEM, "Mirvo RendImp Shutdown.");
    RendImp* renderer = platform::renderer_imp();
    if (renderer == nullptr) return;
    drop_renderer_data();
    release_batch_buffers(renderer);
    renderer->ops->Shutdown(renderer);
    runtime::core().renderer_ready = false;
}

}  // namespace mirvo::render
