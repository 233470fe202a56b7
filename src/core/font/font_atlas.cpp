// Font atlases: packing, the atlas upload step and the lower-case fill-in.
#include "font/font_atlas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "image/atlas_pack.h"
#include "mirvo/core_locks.h"
#include "platform/core_context.h"
#include "render/renderer_init.h"
#include "resources/resource_queue.h"
#include "runtime/log.h"
#include "services/core_locks.h"

namespace mirvo::font {

namespace {

bool has_pixels(const Glyph& glyph) {
    return glyph.image.pixels != nullptr && glyph.image.width > 0 && glyph.image.height > 0;
}

// A single-byte font of 256 glyphs: each lower-case letter without pixels takes the
// glyph of its upper-case letter (offsets, advance, image and place in the atlas),
// and every kerning row gives the letter the upper-case letter's value. The copied
// image shares the upper-case pixels and marks it with same_as, so that they are
// freed once.
void fill_lower_case(Font* font) {
    if (font->utf8 || font->glyph_count != 256 || font->glyphs == nullptr) return;
    Glyph* glyphs = font->glyphs;
    for (int32_t c = 'a'; c <= 'z'; ++c) {
        Glyph& lower = glyphs[c];
        const Glyph& upper = glyphs[c - 32];
        if (has_pixels(lower) || !has_pixels(upper)) continue;
        if (lower.kerning == nullptr) lower.kerning = static_cast<int8_t*>(std::calloc(256, 1));
        if (lower.kerning != nullptr && upper.kerning != nullptr) std::memcpy(lower.kerning, upper.kerning, 256);
        std::free(lower.image.pixels);
        lower.x_offset = upper.x_offset;
        lower.y_offset = upper.y_offset;
        lower.advance = upper.advance;
        lower.image = upper.image;
        lower.image.same_as = const_cast<Bitmap*>(&upper.image);
    }
    for (int32_t g = 0; g < 256; ++g)
        if (int8_t* row = glyphs[g].kerning)
            for (int32_t c = 'a'; c <= 'z'; ++c) row[c] = row[c - 32];
}

}  // namespace

bool atlases_on() { return platform::core_context().use_atlases != 0; }

void pack_font_atlas(Font* font, std::vector<Bitmap*> images) {
    // A letter filled in earlier shares its upper-case image and place: packed once.
    images.erase(std::remove_if(images.begin(), images.end(), [](Bitmap* b) { return b->same_as != nullptr; }),
                 images.end());
    for (Bitmap* image : images)
        if (image->pixel_width == 0 || image->pixel_height == 0) {
            image->pixel_width = image->width;
            image->pixel_height = image->height;
        }
    // Packing starts the atlas afresh: a texture it still has is given back first.
    if (font->atlas.hw.loaded) {
        if (resources::upload_allowed_now()) {
            resources::MVI_CallRendererToFreeBitmap(&font->atlas.hw);
        } else {
            services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
            resources::MVI_QueueBitmapHardwareDataRelease(&font->atlas);
        }
    }
    std::free(font->atlas.name);
    font->atlas.name = nullptr;
    if (!image::MVI_PackBitmaps(&font->atlas, images.data(), int32_t(images.size()))) return;
    for (int32_t i = 0; font->glyphs != nullptr && i < font->glyph_count; ++i) {
        Bitmap& image = font->glyphs[i].image;
        if (image.same_as == nullptr) continue;
        image.hw.u_left = image.same_as->hw.u_left;
        image.hw.v_top = image.same_as->hw.v_top;
        image.hw.u_right = image.same_as->hw.u_right;
        image.hw.v_bottom = image.same_as->hw.v_bottom;
    }
    font->atlas.state = MV_BITMAP_LOADING;
    upload_font_atlas(font);
    fill_lower_case(font);
}

void upload_font_atlas(Font* font) {
    if (!resources::upload_allowed_now()) {
        if (!resources::queue_font_upload(font))
            runtime::Log(MV_LEVEL_WARNING, "Font '%s' already exists in upload queue, not adding twice.\n",
                         font->name);
        return;
    }
    if (!render::RegainRenderer()) return;
    if (font->atlas.pixels == nullptr) return;
    resources::RequestUpload(&font->atlas);
    for (int32_t i = 0; font->glyphs != nullptr && i < font->glyph_count; ++i) {
        Bitmap& image = font->glyphs[i].image;
        image.hw.renderer_data = font->atlas.hw.renderer_data;
        image.hw.texture_width = font->atlas.hw.texture_width;
        image.hw.texture_height = font->atlas.hw.texture_height;
        image.state = MV_BITMAP_READY;
    }
    font->atlas.state = MV_BITMAP_READY;
}

void free_font_atlas(Font* font) {
    std::free(font->atlas.pixels);
    font->atlas.pixels = nullptr;
    std::free(font->atlas.name);
    font->atlas.name = nullptr;
}

}  // namespace mirvo::font
