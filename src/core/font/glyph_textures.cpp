#include "font/glyph_textures.h"

#include <vector>

#include "font/font_atlas.h"
#include "font/font_manager.h"
#include "mirvo/core_locks.h"
#include "render/renderer_init.h"
#include "resources/resource_queue.h"
#include "runtime/log.h"
#include "services/core_locks.h"

namespace mirvo::font {

namespace {

bool has_pixels(const Glyph& glyph) {
    return glyph.image.pixels != nullptr && glyph.image.width > 0 && glyph.image.height > 0;
}

// The images an atlas of the font would hold: those with pixels, in table order, at
// most kMaxAtlasGlyphs.
std::vector<Bitmap*> atlas_images(Font* font) {
    std::vector<Bitmap*> images;
    for (int32_t i = 0; font->glyphs != nullptr && i < font->glyph_count; ++i) {
        Glyph& glyph = font->glyphs[i];
        if (!has_pixels(glyph)) continue;
        if (images.size() >= static_cast<size_t>(kMaxAtlasGlyphs)) {
            runtime::Popup(
                MV_LEVEL_WARNING,
                "MVI_RecreateFontAtlas too many glyphs (%d) in font '%s' for bitmap buffer. "
                "Ignoring some of them.\n",
                font->glyph_count, font->name);
            break;
        }
        images.push_back(&glyph.image);
    }
    return images;
}

// Gives every glyph image with pixels a texture of its own, replacing any it had.
// The renderer must be usable from this thread.
void upload_each_glyph(Font* font) {
    if (!render::RegainRenderer()) return;
    int32_t refused = 0;
    for (int32_t i = 0; font->glyphs != nullptr && i < font->glyph_count; ++i) {
        Bitmap& image = font->glyphs[i].image;
        if (has_pixels(font->glyphs[i])) {
            if (image.hw.loaded) resources::MVI_CallRendererToFreeBitmap(&image.hw);
            if (image.pixel_width == 0 || image.pixel_height == 0) {
                image.pixel_width = image.width;
                image.pixel_height = image.height;
            }
            if (!resources::MVI_CallRendererToLoadBitmap(&image)) ++refused;
        }
        image.state = MV_BITMAP_READY;
    }
    if (refused > 0)
        runtime::Log(MV_LEVEL_WARNING, "Unable to upload %d glyphs of font '%s' to renderer.\n",
                     refused, font->name);
}

// The glyph images to the renderer now, or through the upload queue when this
// thread may not upload. The packed-atlas path joins here.
void upload_glyph_images(Font* font) {
    for (int32_t i = 0; font->glyphs != nullptr && i < font->glyph_count; ++i)
        font->glyphs[i].image.state = MV_BITMAP_LOADING;
    if (!resources::upload_allowed_now()) {
        if (!resources::queue_font_upload(font))
            runtime::Log(MV_LEVEL_WARNING,
                         "Font '%s' already exists in upload queue, not adding twice.\n",
                         font->name);
        return;
    }
    upload_each_glyph(font);
}

}  // namespace

bool8 RecreateFontAtlas(Font* font) {
    if (font == nullptr || font->height < 1) return 0;
    // Gathered for the atlas; with one texture a glyph only the count check matters.
    std::vector<Bitmap*> images = atlas_images(font);
    if (atlases_on())
        pack_font_atlas(font, std::move(images));
    else
        upload_glyph_images(font);
    return 1;
}

void upload_queued_font(Font* font) {
    // A font queued by the thread loading it may still be finishing its load.
    wait_for_font_load(font);
    services::CoreLockGuard table(MV_LOCK_GET_FONT);
    // Freed, or its slot taken by a font another thread is loading, since it was queued.
    if (!font_ready(font)) return;
    if (atlases_on())
        upload_font_atlas(font);
    else
        upload_each_glyph(font);
}

void free_glyph_textures(Font* font) {
    resources::forget_font_upload(font);
    const bool now = resources::upload_allowed_now();
    auto drop = [now](Bitmap& image) {
        if (!image.hw.loaded) return;
        if (now) {
            resources::MVI_CallRendererToFreeBitmap(&image.hw);
        } else {
            services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
            resources::MVI_QueueBitmapHardwareDataRelease(&image);
        }
    };
    drop(font->atlas);
    for (int32_t i = 0; font->glyphs != nullptr && i < font->glyph_count; ++i)
        drop(font->glyphs[i].image);
}

}  // namespace mirvo::font
