// A green box with a white one-pixel frame and, at its centre, its size and text,
// in the first font of the font table.
#include "render/ad_overlay.h"

#include "font/font_manager.h"
#include "font/text.h"
#include "font/text_state.h"
#include "platform/input_state.h"
#include "render/primitives.h"
#include "render/render_states.h"
#include "runtime/interface_table.h"
#include "services/ad_placeholder.h"

namespace mirvo::render {

namespace {

// Any non-zero stored state of this code counts as a press.
constexpr int32_t kLeftButton = 510;
constexpr int32_t kAlignCentre = 12;  // centred both ways

// Scans only the used slots and takes the first one with a name. It returns null when the table is
// missing or no slot is named, and the label is then skipped.
Font* first_font() {
    Font* slots = font::font_slots();
    for (int32_t i = 0; slots != nullptr && i < font::font_slots_used(); ++i)
        if (slots[i].name != nullptr) return &slots[i];
    return nullptr;
}

}  // namespace

void draw_ad_placeholder() {
    services::AdArea* area = services::shown_ad();
    if (area == nullptr) return;
    // The blend mode is set before the press check, so it applies even when the area is hidden and
    // nothing is drawn.
    SetBlendMode(0);
    if (platform::stored_input_state(kLeftButton) != 0) {
        area->touched = true;
        // Any press marks the area touched; only a closable area is hidden, and then nothing more
        // is drawn this frame.
        if (area->close) {
            services::hide_ad();
            return;
        }
    }
    MirvoInterface* mv = runtime::interface_table();
    const float x = static_cast<float>(area->x);
    const float y = static_cast<float>(area->y);
    const float w = static_cast<float>(area->width);
    const float h = static_cast<float>(area->height);
    mv->SetColor(0.0f, 0.6f, 0.0f);
    FillRect(x, y, w, h);
    mv->SetColor(1.0f, 1.0f, 1.0f);
    // The frame is four one-pixel strips over the green fill. Top and bottom start at x + 1 with
    // width w - 1, and the sides run the full height, so a 320x50 box at 0,0 gets its right edge
    // at x = 319.
    FillRect(x + 1.0f, y, w - 1.0f, 1.0f);
    FillRect(x, y, 1.0f, h);
    FillRect(x + w - 1.0f, y, 1.0f, h);
    FillRect(x + 1.0f, y + h - 1.0f, w - 1.0f, 1.0f);
    if (Font* font = first_font()) {
        font::SetTextAlignment(kAlignCentre);
        font::DrawText(font, x + w * 0.5f, y + h * 0.5f, "Ad %dx%d '%s'", area->width, area->height,
                       area->name.c_str());
        // Alignment goes back to 0 so later text is not centred.
        font::SetTextAlignment(0);
    }
}

}  // namespace mirvo::render
