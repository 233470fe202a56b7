// The overlay routine: the counter in every mode, the rest in developer mode, the
// console last.
#include "console/overlay.h"

#include <cmath>
#include <cstdio>

#include "console/console_state.h"
#include "console/console_view.h"
#include "console/info_page.h"
#include "console/overlay_draw.h"
#include "font/text_state.h"
#include "fs/open_files.h"
#include "mirvo/keys.h"
#include "platform/input_state.h"
#include "render/draw_state.h"
#include "render/primitives.h"
#include "render/render_states.h"
#include "resources/bitmap_manager.h"
#include "runtime/core_state.h"
#include "runtime/features.h"
#include "services/extension_commands.h"

namespace mirvo::console {

namespace {

constexpr int32_t kSamplePeriod = 30;
constexpr int32_t kTotalEstimate = 2005;
constexpr int32_t kRendererEstimate = 2002;
constexpr int32_t kNpotEstimate = 2003;

// This is the run's single overlay state; reset_overlays replaces it and overlay_state hands it
// out.
OverlayState g_overlays;

bool held(int32_t key) {
    return platform::stored_input_state(key) != 0;
}

// True once when `key` goes down; `was_held` keeps the last frame's state.
bool pressed(int32_t key, bool& was_held) {
    const bool now = held(key);
    // This is edge detection: a key held for many frames gives true only on the first. It must be
    // called every frame to see the release.
    const bool press = now && !was_held;
    was_held = now;
    return press;
}

std::string formatted_fps(float value) {
    char text[32];
    // The value is rounded to whole frames per second, so 59.6 shows as "60".
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    return text;
}

void draw_fps_box(float value) {
    Font* font = first_font();
    const std::string text = formatted_fps(value);
    set_colour(0.0f, 0.0f, 0.0f);
    render::SetAlpha(0.8f);
    const float font_height = font != nullptr ? static_cast<float>(font->height) : 0.0f;
    // The box is the text plus a 1-pixel border; without a font it is a 2x2 square.
    render::FillRect(1.0f, 1.0f, text_width(font, text) + 2.0f, font_height + 2.0f);
    render::SetAlpha(1.0f);
    render::SetBlendMode(0);
    font::SetTextAlignment(0);
    font::SetTextWrapWidth(0.0f);
    font::SetTextTransform(1.0f, 1.0f, 0.0f);
    set_colour(1.0f, 1.0f, 1.0f);
    draw_text(font, 2.0f, 2.0f, text);
}

// Every bitmap in use is dropped to no caching and set back, which loads it again.
void reload_bitmaps() {
    for (int32_t i = 0; i < resources::bitmap_used_count(); ++i) {
        Bitmap* bitmap = resources::bitmap_entry(i);
        // Empty slots, unnamed entries and bitmaps that are no longer referenced are passed over.
        if (bitmap == nullptr || bitmap->name == nullptr || bitmap->ref_count <= 0) continue;
        const uint8_t mode = bitmap->cache_mode;
        resources::SetBitmapCacheMode(bitmap, 0);
        resources::SetBitmapCacheMode(bitmap, mode);
    }
}

void create_memory_record(MemoryGraph& graph) {
    // The record is cleared first, so a re-creation after reset starts with no samples and the
    // starting scale.
    graph = MemoryGraph{};
    // The console font is chosen only when this file opens; the handle is closed at once and
    // serves only as a test.
    FileHandle* file = fs::OpenFile("core/console.mft", "rb");
    if (file != nullptr) {
        fs::CloseFile(file);
        graph.font = console_font();
    } else {
        graph.font = first_font();
    }
}

void developer_overlays(float seconds) {
    OverlayState& overlays = g_overlays;
    if (!overlays.memory_created) {
        create_memory_record(overlays.memory);
        overlays.memory_created = true;
    }
    // Memory is sampled on the first developer frame and every 30th after it; the counter moves
    // only while developer mode is on.
    if (overlays.frame_counter++ % kSamplePeriod == 0) sample_memory(overlays.memory);

    font::SetTextAlignment(0);
    set_colour(1.0f, 1.0f, 1.0f);
    render::SetAlpha(1.0f);
    render::SetBlendMode(0);
    // Text of the held keys' pages is laid out unwrapped (the start value would break
    // it at every blank); the program's wrap width is left alone otherwise.
    const bool info = held(MV_KEY_F1 + 5) || runtime::HasFeature("SHOW_INFO");
    if (info || held(MV_KEY_F1) || held(MV_KEY_F1 + 1) || held(MV_KEY_F1 + 2))
        font::SetTextWrapWidth(0.0f);
    const ProgramInterface* prog = runtime::program();
    // F1 shows the same value as the counter box, at 100, 50 in the first font.
    if (held(MV_KEY_F1)) draw_text(first_font(), 100.0f, 50.0f, formatted_fps(overlays.fps.value));
    // The program is needed for its area, and the boot setting forced_variant chooses the QT
    // colouring.
    if (held(MV_KEY_F1 + 1) && prog != nullptr)
        overlays.memory.draw(static_cast<float>(prog->width), static_cast<float>(prog->height),
                             runtime::core().boot.forced_variant == "QT");
    if (held(MV_KEY_F1 + 2))
        overlays.frame_times.draw(seconds, runtime::core().applied_parameters.width);
    // These two act once per press rather than every held frame: F1+3 asks for a resource usage
    // list and F1+4 reloads the bitmaps.
    if (pressed(MV_KEY_F1 + 3, overlays.f4_held))
        services::ExtensionCommand("ListResourceUsage", nullptr);
    if (pressed(MV_KEY_F1 + 4, overlays.f5_held)) reload_bitmaps();
    if (info) draw_info_page();
}

}  // namespace

void FpsCounter::tick(float seconds) {
    frames += 1;
    // Frame time is cut to whole milliseconds before it is added. Example: at 0.0166 s each frame
    // adds 0.016, so the 94th frame passes 1.5 s (about 1.504) and the value becomes about 62.5.
    elapsed += std::trunc(seconds * 1000.0f) * 0.001f;
    if (elapsed > 1.5f) {
        value = static_cast<float>(frames) / elapsed;
        frames = 0;
        elapsed = 0.0f;
    }
}

OverlayState& overlay_state() {
    return g_overlays;
}

void reset_overlays() {
    // memory_created falls back to false, so the memory record and its font are made again on the
    // next developer frame.
    g_overlays = OverlayState{};
}

void sample_memory(MemoryGraph& graph) {
    // The refresh is asked for first so that the three estimate codes read below hold current
    // values.
    services::ExtensionCommand("RefreshMemUsageEstimates", nullptr);
    // The estimates are byte counts; read as unsigned so that sizes past 2 GB stay positive.
    auto bytes = [](int32_t code) {
        return static_cast<int64_t>(static_cast<uint32_t>(platform::stored_input_state(code)));
    };
    graph.record(bytes(kTotalEstimate), bytes(kRendererEstimate), bytes(kNpotEstimate));
}

void advance_console(float seconds) {
    ConsoleState& console = console_state();
    // The fade moves four units a second, so a full fade in or out takes 0.25 s; it is then
    // clamped to 0 to 1.
    console.fade += (console.shown ? 4.0f : -4.0f) * seconds;
    if (console.fade > 1.0f) console.fade = 1.0f;
    if (console.fade < 0.0f) console.fade = 0.0f;
    console.blink += seconds;
    // Only the fractional part is kept, so blink runs from 0 to 1 once a second.
    console.blink -= std::floor(console.blink);
}

void draw_overlays(float seconds) {
    // The counter ticks every frame even while the box is hidden, so its value is ready when the
    // box is shown.
    g_overlays.fps.tick(seconds);
    if (runtime::core().show_fps) draw_fps_box(g_overlays.fps.value);
    const ProgramInterface* prog = runtime::program();
    if (prog != nullptr && prog->developer_mode) developer_overlays(seconds);
    // The console comes last so that it is drawn over every other overlay.
    advance_console(seconds);
    draw_console();
}

}  // namespace mirvo::console
