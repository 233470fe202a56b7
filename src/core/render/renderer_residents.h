// The resources that live on the renderer: the bitmap table and the font table.
// Renderer start-up restores them on the new device and shutdown takes their
// renderer data away; the bitmap and font managers install their tables here.
// Until a manager is installed both tables are empty.
#pragma once

#include <cstdint>

#include "mirvo/bitmap.h"
#include "mirvo/records.h"

namespace mirvo::render {

class RendererResidents {
  public:
    virtual ~RendererResidents() = default;

    // The bitmap table: `bitmap_entry` gives the record at an index, or null.
    virtual int32_t bitmap_capacity() = 0;
    virtual Bitmap* bitmap_entry(int32_t index) = 0;
    // Whether the bitmap waits in the upload list; the caller holds RESOURCE_QUEUE.
    virtual bool queued_for_upload(Bitmap* bitmap) = 0;
    // The bitmap manager's SetBitmapCacheMode: reloads and re-uploads what the mode keeps.
    virtual void set_cache_mode(Bitmap* bitmap, uint8_t mode) = 0;
    // The bitmap manager's SetBitmapFrame.
    virtual void set_frame(Bitmap* bitmap, int32_t frame) = 0;
    // Frees the bitmap's renderer data; the caller holds the bitmap's lock.
    virtual void drop_hardware_data(Bitmap* bitmap) = 0;
    // Frees now the textures whose release other threads queued: they belong to the
    // device that is going, and a new device may hand out the same handles.
    virtual void settle_queued_releases() {}

    // The font table: `font_entry` gives a used record at an index, or null.
    virtual int32_t font_capacity() = 0;
    virtual Font* font_entry(int32_t index) = 0;
    virtual bool font_has_name(Font* font) = 0;
    // The font manager's RecreateFontAtlas.
    virtual void recreate_font_atlas(Font* font) = 0;
    // The bitmap holding the font's glyphs, or null.
    virtual Bitmap* font_atlas(Font* font) = 0;
    // Frees the textures the font's glyphs hold of their own (the renderer is
    // going; the next start uploads them again).
    virtual void drop_glyph_textures(Font* /*font*/) {}
    // Frees a bitmap's texture on the renderer directly (MVI_CallRendererToFreeBitmap).
    virtual void free_on_renderer(Bitmap* bitmap) = 0;
};

// The installed tables; null puts the empty ones back.
void install_renderer_residents(RendererResidents* residents);
RendererResidents& renderer_residents();

}  // namespace mirvo::render
