// The tables renderer start-up and shutdown walk, empty until the bitmap and font
// managers install theirs.
#include "render/renderer_residents.h"

namespace mirvo::render {

namespace {

// Reports a capacity of zero for both tables and null for every entry, and each action does
// nothing, so the start-up and shutdown loops over the tables run zero times until a manager
// installs its own; settle_queued_releases and drop_glyph_textures keep the base's empty bodies.
class EmptyTables final : public RendererResidents {
  public:
    int32_t bitmap_capacity() override { return 0; }
    Bitmap* bitmap_entry(int32_t) override { return nullptr; }
    bool queued_for_upload(Bitmap*) override { return false; }
    void set_cache_mode(Bitmap*, uint8_t) override {}
    void set_frame(Bitmap*, int32_t) override {}
    void drop_hardware_data(Bitmap*) override {}
    int32_t font_capacity() override { return 0; }
    Font* font_entry(int32_t) override { return nullptr; }
    bool font_has_name(Font*) override { return false; }
    void recreate_font_atlas(Font*) override {}
    Bitmap* font_atlas(Font*) override { return nullptr; }
    void free_on_renderer(Bitmap*) override {}
};

EmptyTables g_empty;
// Starts at the empty tables, so renderer_residents() always has an object to return.
RendererResidents* g_installed = &g_empty;

}  // namespace

void install_renderer_residents(RendererResidents* residents) {
    // Null puts the empty tables back instead of being stored, which keeps the dereference in
    // renderer_residents valid.
    g_installed = residents != nullptr ? residents : &g_empty;
}

RendererResidents& renderer_residents() {
    return *g_installed;
}

}  // namespace mirvo::render
