// Memory figures of the resource tables.
#include "services/resource_memory.h"

#include <set>

#include "font/font_manager.h"
#include "mirvo/core_locks.h"
#include "resources/bitmap_manager.h"
#include "resources/sounds.h"
#include "services/core_locks.h"
#include "services/mutex_record.h"

namespace mirvo::services {

namespace {

// Four bytes a pixel, widened to 64 bits before multiplying, so 40000x40000 gives 6400000000
// instead of overflowing; a zero or negative side gives 0.
int64_t area_bytes(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return 0;
    return 4 * static_cast<int64_t>(width) * height;
}

// System bytes count only when a pixel buffer exists, and they are sized by the pixel dimensions.
int64_t pixel_bytes(const Bitmap& bitmap) {
    return bitmap.pixels != nullptr ? area_bytes(bitmap.pixel_width, bitmap.pixel_height) : 0;
}

// Renderer bytes count only while hw.loaded is set.
int64_t texture_bytes(const Bitmap& bitmap) {
    return bitmap.hw.loaded ? area_bytes(bitmap.hw.texture_width, bitmap.hw.texture_height) : 0;
}

// A render target has no pixel buffer: its drawn size stands for it.
int64_t loaded_pixel_bytes(const Bitmap& bitmap) {
    if (!bitmap.hw.loaded) return 0;
    if (bitmap.pixel_width > 0 && bitmap.pixel_height > 0)
        return area_bytes(bitmap.pixel_width, bitmap.pixel_height);
    // For example, a 256x128 target with no pixel size gives 4*256*128 = 131072 bytes.
    return area_bytes(bitmap.width, bitmap.height);
}

// Both renderer figures grow together, so every texture counted in renderer also has its pixels in
// renderer_pixels.
void add_texture(ResourceMemory& memory, const Bitmap& bitmap) {
    memory.renderer += texture_bytes(bitmap);
    memory.renderer_pixels += loaded_pixel_bytes(bitmap);
}

}  // namespace

ResourceMemory bitmap_memory(const Bitmap& bitmap) {
    ResourceMemory memory;
    memory.system = pixel_bytes(bitmap);
    add_texture(memory, bitmap);
    memory.texture_width = bitmap.hw.texture_width;
    memory.texture_height = bitmap.hw.texture_height;
    // The atlas's pixels and texture are added to the bitmap's own; the atlas's texture size is
    // reported only when the bitmap has no loaded texture of its own.
    if (bitmap.atlas != nullptr) {
        memory.system += pixel_bytes(*bitmap.atlas);
        add_texture(memory, *bitmap.atlas);
        if (!bitmap.hw.loaded) {
            memory.texture_width = bitmap.atlas->hw.texture_width;
            memory.texture_height = bitmap.atlas->hw.texture_height;
        }
    }
    if (bitmap.frames != nullptr) {
        // frame_count is taken as the length of frames.
        for (int32_t i = 0; i < bitmap.frame_count; ++i) {
            const Bitmap& frame = bitmap.frames[i];
            if (frame.same_as != nullptr) continue;  // owns nothing of its own
            memory.system += pixel_bytes(frame);
            // Frames of an atlas only point at the atlas's texture.
            if (bitmap.atlas == nullptr) add_texture(memory, frame);
        }
    }
    return memory;
}

ResourceMemory font_memory(const Font& font) {
    ResourceMemory memory;
    memory.system = pixel_bytes(font.atlas);
    // A zero atlas width marks a font without an atlas, whose glyph images then carry the
    // textures.
    const bool atlas_in_use = font.atlas.width > 0;
    if (atlas_in_use) {
        add_texture(memory, font.atlas);
        memory.texture_width = font.atlas.hw.texture_width;
        memory.texture_height = font.atlas.hw.texture_height;
    }
    // Copied glyphs share their pixels and textures: each counts once.
    std::set<const void*> pixels_seen;
    std::set<const void*> textures_seen;
    if (font.glyphs != nullptr) {
        for (int32_t i = 0; i < font.glyph_count; ++i) {
            const Bitmap& image = font.glyphs[i].image;
            // A second glyph with the same pixel buffer adds nothing, because its insert into
            // pixels_seen returns false.
            if (image.pixels != nullptr && pixels_seen.insert(image.pixels).second)
                memory.system += pixel_bytes(image);
            // Glyph textures count only when there is no atlas; a loaded glyph with null
            // renderer_data cannot be matched against others, so it is counted each time.
            if (!atlas_in_use && image.hw.loaded &&
                (image.hw.renderer_data == nullptr || textures_seen.insert(image.hw.renderer_data).second))
                add_texture(memory, image);
        }
    }
    return memory;
}

std::vector<BitmapFigures> bitmap_figures() {
    std::vector<BitmapFigures> figures;
    // GET_BITMAP is held for the whole walk, and each bitmap's own lock is taken inside it.
    CoreLockGuard guard(MV_LOCK_GET_BITMAP);
    for (int32_t i = 0; i < resources::kBitmapTableSize; ++i) {
        const Bitmap* bitmap = resources::bitmap_entry(i);
        // The first empty slot ends the walk, so entries after it are never looked at.
        if (bitmap == nullptr) break;
        // An unnamed entry is skipped but does not end the walk.
        if (bitmap->name == nullptr) continue;
        // A bitmap that another thread is loading holds its own lock while its size
        // and pixels change: it is listed without them rather than read half-written.
        Mutex* own = bitmap->lock;
        // try_lock instead of lock, so the walk never waits on a loading thread while it holds
        // GET_BITMAP.
        if (own != nullptr && !own->lock.try_lock()) {
            figures.push_back({i, bitmap->name, 0, 0, bitmap->ref_count, ResourceMemory{}});
            continue;
        }
        figures.push_back({i, bitmap->name, bitmap->width, bitmap->height, bitmap->ref_count, bitmap_memory(*bitmap)});
        if (own != nullptr) own->lock.unlock();
    }
    return figures;
}

std::vector<SoundFigures> sound_figures() {
    std::vector<SoundFigures> figures;
    CoreLockGuard guard(MV_LOCK_GET_SOUND);
    const Sound* table = resources::sound_table();
    // A null table yields an empty list.
    for (int32_t i = 0; table != nullptr && i < resources::sound_table_used(); ++i) {
        if (table[i].name == nullptr) continue;
        // A negative memory_bytes is reported as 0.
        figures.push_back({i, table[i].name, table[i].memory_bytes > 0 ? table[i].memory_bytes : 0});
    }
    return figures;
}

std::vector<FontFigures> font_figures() {
    std::vector<FontFigures> figures;
    CoreLockGuard guard(MV_LOCK_GET_FONT);
    const Font* slots = font::font_slots();
    for (int32_t i = 0; slots != nullptr && i < font::font_slots_used(); ++i) {
        if (slots[i].name == nullptr) continue;
        // A font another thread is still loading is listed without its glyphs.
        figures.push_back({i, slots[i].name, font::font_ready(&slots[i]) ? font_memory(slots[i]) : ResourceMemory{}});
    }
    return figures;
}

}  // namespace mirvo::services
