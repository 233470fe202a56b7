// One frame: the elapsed time clamped, the back ends' frame hooks, one render pass
// (two with stereo rendering) around the program's update and render, the present,
// and between frames a pending re-initialisation, the scaling update, the popups
// other threads raised and the transform stack check.
#include "render/frame.h"

#include <numbers>

#include "font/text.h"
#include "console/console_input.h"
#include "console/console_state.h"
#include "console/overlay.h"
#include "font/text_state.h"
#include "mirvo/core_locks.h"
#include "mirvo/desktop.h"
#include "mirvo/levels.h"
#include "platform/implementation_libraries.h"
#include "render/ad_overlay.h"
#include "render/draw_batcher.h"
#include "render/draw_state.h"
#include "render/primitives.h"
#include "render/render_states.h"
#include "render/render_targets.h"
#include "render/renderer_init.h"
#include "render/transforms.h"
#include "resources/resource_queue.h"
#include "runtime/core_state.h"
#include "runtime/interface_table.h"
#include "runtime/log.h"
#include "runtime/popups.h"
#include "runtime/resolution.h"
#include "services/core_locks.h"

namespace mirvo::render {

namespace {

int32_t g_eye = 0;
bool g_leftovers_shown = false;  // the leftover transforms' box, once a run

// Transforms the program pushed and did not pop this frame. The report's box is
// shown once a run (a frame that leaves one behind usually does so every frame);
// later frames log it. The leftovers are then dropped, so every frame starts from
// its base transform alone and each report counts that frame's own leftovers.
void report_leftover_transforms() {
    const int32_t leftovers = transform_depth();
    if (leftovers <= 0) return;
    const char* format =
        "Transform stack is not empty at frame end: there are %d more mv->PushTransform calls "
        "than mv->PopTransform calls.";
    if (!g_leftovers_shown) {
        runtime::Popup(MV_LEVEL_WARNING, format, leftovers);
        g_leftovers_shown = runtime::program() != nullptr && runtime::program()->developer_mode;
    } else {
        runtime::Log(MV_LEVEL_WARNING, format, leftovers);
    }
    reset_transforms();
}

// The colour goes through the table: its packing follows the bound renderer.
void set_colour(float red, float green, float blue) {
    runtime::interface_table()->SetColor(red, green, blue);
}

// What every pass starts from and returns to around the program's callbacks.
void reset_state(bool with_draw_mode) {
    SetAlpha(1.0f);
    set_colour(1.0f, 1.0f, 1.0f);
    SetBlendMode(0);
    if (with_draw_mode) SetDrawMode(1);
    font::SetTextTransform(1.0f, 1.0f, 0.0f);
}

bool is_landscape(int32_t orientation) {
    return orientation == MV_ORIENTATION_LANDSCAPE_LEFT ||
           orientation == MV_ORIENTATION_LANDSCAPE_RIGHT;
}

// The device stands the other way round than the program's reference size.
bool device_turned() {
    return is_landscape(runtime::core().desktop.device_orientation) !=
           is_landscape(runtime::ProgramOrientation());
}

// Black over whatever lies outside the program's canvas: the margins a screen zoom
// below 1 leaves, and the bars autoscaling leaves on two sides.
void draw_screen_borders(const ProgramInterface& prog) {
    const runtime::CoreState& state = runtime::core();
    const float width = static_cast<float>(prog.width);
    const float height = static_cast<float>(prog.height);
    const float zoom = state.screen_zoom;
    if (zoom < 1.0f) {
        SetAlpha(1.0f);
        set_colour(0.0f, 0.0f, 0.0f);
        SetBlendMode(0);
        const float zx = static_cast<float>(state.zoom_offset_x);
        const float zy = static_cast<float>(state.zoom_offset_y);
        const float a = -zx / zoom;
        const float b = -zy / zoom;
        FillRect(a, b - 2.0f, width / zoom, zy / zoom + 2.0f);
        FillRect(a, height, width / zoom, zy / zoom + 2.0f);
        FillRect(a - 2.0f, b, zx / zoom + 2.0f, height / zoom);
        FillRect(width, b, zx / zoom + 2.0f, height / zoom);
    }
    if (state.offset_y > 0.0f || state.offset_x > 0.0f) {
        SetAlpha(1.0f);
        set_colour(0.0f, 0.0f, 0.0f);
        SetBlendMode(0);
        if (state.offset_y > 0.0f) {
            FillRect(0.0f, height, width, height);
            FillRect(0.0f, -height, width, height);
        }
        // Side bars as wide as the offset in program units (and a little more), and
        // three canvases tall so the corners under a vertical offset are covered too.
        if (state.offset_x > 0.0f) {
            const float bar = state.offset_x * state.inverse_scale_x + 2.0f;
            FillRect(-bar, -height, bar, 3.0f * height);
            FillRect(width, -height, bar, 3.0f * height);
        }
        set_colour(1.0f, 1.0f, 1.0f);
    }
}

// In developer mode while F10 is held: the last pass's batches and triangles on a
// black strip, in the console's font, with the identity transform.
void draw_statistics_line() {
    constexpr int32_t kF10 = 121;
    if (!developer_mode() || platform::stored_input_state(kF10) == 0) return;
    const DrawBatcher& b = batcher();
    const int32_t batches = b.batch_count;
    const int32_t triangles = b.triangle_count;
    set_colour(0.0f, 0.0f, 0.0f);
    FillRect(45.0f, 5.0f, 400.0f, 30.0f);
    set_colour(1.0f, 1.0f, 1.0f);
    font::SetTextWrapWidth(0.0f);
    font::DrawText(console::console_font(), 50.0f, 10.0f, "%d batches, %d triangles",
                   batches, triangles);
    Flush();
}

void render_pass(int32_t pass, int32_t ms, float seconds, ProgramInterface& prog) {
    RendImp* renderer = platform::renderer_imp();
    const bool stereo = runtime::core().render_stereo;
    g_eye = stereo ? pass + 1 : 0;
    renderer->ops->BeginScene(renderer, g_eye);
    refresh_developer_mode();
    DrawBatcher& b = batcher();
    b.triangle_count = 0;
    b.batch_count = 0;
    if (overdraw_view()) Clear(0, 0, 0);
    invalidate_cached_modes();
    bind_texture(nullptr);

    font::SetTextTransform(1.0f, 1.0f, 0.0f);
    font::SetTextAlignment(0);
    reset_state(true);
    if (pass == 0 && ms > 0 && prog.update != nullptr) prog.update(seconds);
    reset_state(false);

    const Matrix base = base_transform();
    PushTransform(&base);
    if (prog.render != nullptr) prog.render(seconds);
    reset_state(false);
    if (developer_mode()) draw_ad_placeholder();
    draw_screen_borders(prog);
    PopTransform();
    console::draw_overlays(seconds);
}

void render_frame(int32_t ms) {
    ProgramInterface& prog = *runtime::program();
    RendImp* renderer = platform::renderer_imp();
    const float seconds = static_cast<float>(ms) * 0.001f;

    InputImp* const* inputs = platform::input_imps();
    const int32_t input_count = platform::input_imp_count();
    // A back end may leave any position empty, these as well as the others.
    for (int32_t i = 0; i < input_count; ++i)
        if (inputs[i]->ops->InputFrameBegin != nullptr) inputs[i]->ops->InputFrameBegin(inputs[i]);
    SoundImp* sound = platform::sound_imp();
    if (sound->ops->SoundFrameBegin != nullptr) sound->ops->SoundFrameBegin(sound);
    console::poll_console_toggle();  // a pad button as the console's toggle

    const int32_t passes = runtime::core().render_stereo ? 2 : 1;
    for (int32_t pass = 0; pass < passes; ++pass) render_pass(pass, ms, seconds, prog);
    g_eye = 0;  // no pass is drawing now

    if (sound->ops->SoundFrameEnd != nullptr) sound->ops->SoundFrameEnd(sound);
    Flush();
    font::SetTextTransform(1.0f, 1.0f, 0.0f);
    font::SetTextAlignment(0);
    SetAlpha(1.0f);
    set_colour(1.0f, 1.0f, 1.0f);
    SetBlendMode(0);
    draw_statistics_line();
    renderer->ops->EndScene(renderer);
    for (int32_t i = 0; i < input_count; ++i)
        if (inputs[i]->ops->InputFrameEnd != nullptr) inputs[i]->ops->InputFrameEnd(inputs[i]);
}

}  // namespace

int32_t current_eye() {
    return g_eye;
}
void reset_frame_state() {
    g_eye = 0;
    g_leftovers_shown = false;
}

float orientation_angle(int32_t orientation) {
    switch (orientation) {
        case MV_ORIENTATION_PORTRAIT_FLIPPED:
            return 180.0f;
        case MV_ORIENTATION_LANDSCAPE_LEFT:
            return -90.0f;
        case MV_ORIENTATION_LANDSCAPE_RIGHT:
            return 90.0f;
        default:
            return 0.0f;
    }
}

Matrix base_transform() {
    const runtime::CoreState& state = runtime::core();
    const ProgramInterface* prog = runtime::program();
    const float program_width = prog != nullptr ? static_cast<float>(prog->width) : 0.0f;
    const float program_height = prog != nullptr ? static_cast<float>(prog->height) : 0.0f;
    Matrix result = translation(static_cast<float>(state.desktop.native_width) * 0.5f,
                                static_cast<float>(state.desktop.native_height) * 0.5f);
    const bool turned = device_turned();
    if (state.autoscale || state.screen_zoom != 1.0f) {
        float scale_x = state.scale_x * state.screen_zoom;
        float scale_y = state.scale_y * state.screen_zoom;
        if (state.autoscale && turned) std::swap(scale_x, scale_y);
        result = multiply(result, scaling(scale_x, scale_y));
    }
    if (state.desktop.fixed_resolution && turned) {
        const float degrees = orientation_angle(state.current_orientation);
        result = multiply(result, rotation(degrees * std::numbers::pi_v<float> / 180.0f));
    }
    return multiply(result, translation(-program_width * 0.5f, -program_height * 0.5f));
}

void MVI_Frame(int32_t elapsed_ms) {
    runtime::CoreState& state = runtime::core();
    if (!state.init_done) return;
    services::enter_core_lock(MV_LOCK_MAIN_LOOP);
    int32_t ms = elapsed_ms;
    if (ms > 200) {
        ms = 30;
    } else if (ms < 0) {
        const ProgramInterface* prog = runtime::program();
        if (prog != nullptr && prog->developer_mode)
            runtime::Log(MV_LEVEL_WARNING,
                         "********************* Found negative time delta in MVI_Frame: %d",
                         elapsed_ms);
        ms = 1;
    }
    if (platform::renderer_imp() != nullptr && state.renderer_ready &&
        runtime::program() != nullptr)
        render_frame(ms);

    // A thread waiting for the main loop gets its turn between drawing and the work
    // between frames.
    services::leave_core_lock(MV_LOCK_MAIN_LOOP);
    services::enter_core_lock(MV_LOCK_MAIN_LOOP);

    if (state.reinit_pending) {
        ApplyReInit();
    } else if (state.renderer_ready) {
        resources::ServiceResourceQueue();  // at most about 50 ms of uploads
    }
    runtime::UpdateScreenScaling();
    runtime::show_pending_popups();
    report_leftover_transforms();
    services::leave_core_lock(MV_LOCK_MAIN_LOOP);
}

}  // namespace mirvo::render
