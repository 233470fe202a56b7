// The bitmap table and its slots. Core lock GET_BITMAP guards the table, the used
// count and the counts; each bitmap's own lock guards its pixels, frames and renderer
// data. A file is decoded into a record of the loader's own with neither lock held
// (most bitmaps share one lock), and the result is published under the bitmap's lock;
// a lookup of a bitmap already loaded takes the table's lock only.
#include "resources/bitmap_manager.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "image/bitmap_flags.h"
#include "font/font_manager.h"
#include "fs/http_cache.h"
#include "fs/open_files.h"
#include "fs/roots.h"
#include "image/bitmap_sequence.h"
#include "image/image_loaders.h"
#include "image/image_resize.h"
#include "image/size_options.h"
#include "mirvo/backends.h"
#include "mirvo/core_locks.h"
#include "platform/implementation_libraries.h"
#include "render/draw_batcher.h"
#include "render/render_targets.h"
#include "render/renderer_residents.h"
#include "resources/asset_warning.h"
#include "resources/resource_queue.h"
#include "runtime/core_state.h"
#include "runtime/interface_table.h"
#include "runtime/features.h"
#include "runtime/log.h"
#include "services/core_locks.h"
#include "services/named_mutexes.h"
#include "services/threads.h"

namespace mirvo::resources {

using runtime::Log;
using runtime::Popup;
using runtime::Print;

namespace {

Bitmap g_table[kBitmapTableSize];
int32_t g_used = 0;
int16_t g_default_cache_mode = MV_CACHE_RENDERER;
int16_t g_default_pack_mode = 2;

// Per entry, the number of references ever taken, raised under GET_BITMAP. A
// hibernation decided at count 0 goes ahead only if it is unchanged when the
// bitmap's lock is held: otherwise a reference came back meanwhile.
std::atomic<uint32_t> g_references_taken[kBitmapTableSize];

// One thread loads a given bitmap's file at a time; another that needs the same
// bitmap waits for that load, not for the bitmap's (shared) lock.
std::mutex g_load_locks[kBitmapTableSize];
std::mutex g_other_load_lock;  // records outside the table

ImageDecoder g_decoder = nullptr;

bool placeholder(const Bitmap* bitmap) { return bitmap->name != nullptr && bitmap->name[0] == '!'; }

bool counting() {
    const ProgramInterface* prog = runtime::program();
    return prog != nullptr && prog->reference_counting;
}

bool developer_mode() {
    const ProgramInterface* prog = runtime::program();
    return prog != nullptr && prog->developer_mode;
}

bool printing_counts() { return runtime::core().print_reference_count_changes; }

// cache_mode is written under the bitmap's lock but read by lookups without it.
uint8_t mode_of(Bitmap* bitmap) {
    return std::atomic_ref<uint8_t>(bitmap->cache_mode).load(std::memory_order_acquire);
}
void set_mode(Bitmap* bitmap, uint8_t mode) {
    std::atomic_ref<uint8_t>(bitmap->cache_mode).store(mode, std::memory_order_release);
}

int32_t table_index(const Bitmap* bitmap) {
    return bitmap_in_table(bitmap) ? static_cast<int32_t>(bitmap - g_table) : -1;
}

// Under GET_BITMAP, after the count was raised.
void note_reference(const Bitmap* bitmap) {
    const int32_t index = table_index(bitmap);
    if (index >= 0) g_references_taken[index].fetch_add(1);
}
uint32_t references_taken(const Bitmap* bitmap) {
    const int32_t index = table_index(bitmap);
    return index >= 0 ? g_references_taken[index].load() : 0;
}

std::mutex& load_lock(const Bitmap* bitmap) {
    const int32_t index = table_index(bitmap);
    return index >= 0 ? g_load_locks[index] : g_other_load_lock;
}

Mutex* shared_lock() { return services::core_lock_record(MV_LOCK_SHARED_BITMAP); }

void lock_bitmap(Bitmap* bitmap) {
    if (bitmap->lock != nullptr) services::LockMutex(bitmap->lock);
}
void unlock_bitmap(Bitmap* bitmap) {
    if (bitmap->lock != nullptr) services::UnlockMutex(bitmap->lock);
}

char* copy_text(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

// Under GET_BITMAP.
Bitmap* find_used(const char* name) {
    for (int32_t i = 0; i < g_used; ++i)
        if (g_table[i].name != nullptr && std::strcmp(g_table[i].name, name) == 0) return &g_table[i];
    return nullptr;
}

// The entry a new bitmap takes: the first free one below the used count, else the
// one at it; kBitmapTableSize when the table is full. Under GET_BITMAP.
int32_t free_index() {
    for (int32_t i = 0; i < g_used; ++i)
        if (g_table[i].name == nullptr) return i;
    return g_used;
}

// A fresh record with one reference. Under GET_BITMAP.
bool initialise_record(Bitmap* bitmap, const char* name) {
    std::memset(bitmap, 0, sizeof *bitmap);
    bitmap->name = copy_text(name);
    if (bitmap->name == nullptr) return false;
    bitmap->state = MV_BITMAP_CREATED;
    bitmap->lock = shared_lock();
    bitmap->ref_count = 1;
    return true;
}

// Takes an entry for a new bitmap, or shows the table-full popup. Under GET_BITMAP.
Bitmap* claim_entry(const char* name) {
    const int32_t index = free_index();
    if (index >= kBitmapTableSize) {
        Popup(MV_LEVEL_WARNING, " ! Mirvo out of free bitmaps.");
        return nullptr;
    }
    Bitmap* bitmap = &g_table[index];
    if (!initialise_record(bitmap, name)) return nullptr;
    if (index == g_used) ++g_used;
    return bitmap;
}

bool has_extension(const char* name) {
    const char* slash = std::strrchr(name, '/');
    return std::strchr(slash != nullptr ? slash + 1 : name, '.') != nullptr;
}

bool ends_with_bms(const char* name) {
    const size_t length = std::strlen(name);
    if (length < 5) return false;
    const char* end = name + length - 4;
    return end[0] == '.' && (end[1] | 0x20) == 'b' && (end[2] | 0x20) == 'm' && (end[3] | 0x20) == 's';
}

bool file_opens(const std::string& path) {
    FileHandle* file = fs::OpenFile(path.c_str(), "rb");
    if (file == nullptr) return false;
    fs::CloseFile(file);
    return true;
}

// The file behind the name: the name itself when it has an extension, else the
// first of name + ".png", ".jpg", ".tga", ".bms" that opens (also given in `found`,
// for source_path). Empty when none does.
std::string find_file(const std::string& name, std::string& found) {
    if (has_extension(name.c_str())) return name;
    for (const char* extension : {".png", ".jpg", ".tga", ".bms"}) {
        const std::string candidate = name + extension;
        if (!file_opens(candidate)) continue;
        found = candidate;
        return candidate;
    }
    return {};
}

// The files find_file tries for a bitmap, in its order.
std::vector<std::string> names_tried(const std::string& name) {
    if (has_extension(name.c_str())) return {name};
    std::vector<std::string> names;
    for (const char* extension : {".png", ".jpg", ".tga", ".bms"}) names.push_back(name + extension);
    return names;
}

// Frees the frames and the atlas a bitmap owns, and zeroes its renderer data. Under
// the bitmap's lock.
void free_frames_and_atlas(Bitmap* bitmap) {
    if (placeholder(bitmap)) return;
    if (bitmap->frames != nullptr) {
        for (int32_t i = 0; i < bitmap->frame_count; ++i) {
            Bitmap& frame = bitmap->frames[i];
            frame.atlas = nullptr;
            free_frames_and_atlas(&frame);
            if (frame.same_as == nullptr) image::FreeImagePixels(&frame);
            std::free(frame.name);  // a numbered frame's file name
            frame.name = nullptr;
            std::free(frame.source_path);
            frame.source_path = nullptr;
            if (developer_mode()) std::memset(&frame, 0, sizeof frame);
        }
        // The bitmap only borrowed a frame's pixels.
        bitmap->pixels = nullptr;
        std::free(bitmap->frames);
        bitmap->frames = nullptr;
        bitmap->frame_count = 0;
    }
    std::memset(&bitmap->hw, 0, sizeof bitmap->hw);
    if (bitmap->atlas != nullptr) {
        Bitmap* atlas = bitmap->atlas;
        bitmap->atlas = nullptr;
        image::FreeImagePixels(atlas);
        free_frames_and_atlas(atlas);
        std::free(atlas->name);
        std::free(atlas->source_path);
        std::free(atlas);
    }
}

// A file decoded into a record of the loader's own.
struct Decoded {
    Bitmap record{};
    std::string source_path;  // the file found for a name without extension
    bool loaded = false;
};

bool8 decode_image_file(Bitmap* bitmap, const char* path) {
    return g_decoder != nullptr ? g_decoder(bitmap, path) : image::LoadImage(bitmap, path);
}

// Frees what a decode produced.
void discard(Bitmap& record) {
    free_frames_and_atlas(&record);
    if (record.pixels != nullptr) image::FreeImagePixels(&record);
}

// Finds and decodes the file behind `name`, starting from the bitmap's pack mode
// (the size options may change it). Runs with no shared lock held.
Decoded decode_file(const std::string& name, int16_t pack_mode) {
    Decoded out;
    Bitmap& fresh = out.record;
    fresh.pack_mode = pack_mode;
    const std::string path = find_file(name, out.source_path);
    fresh.name = const_cast<char*>(name.c_str());  // read by the loaders only, for their messages
    fresh.frame_rate = 30.0f;
    if (path.empty()) {
        out.loaded = false;
    } else if (fs::names_url(path)) {
        // Downloaded once into the user folder's cache, then read from there.
        const std::optional<std::string> cached = fs::fetch_bitmap_into_cache(path.c_str());
        out.loaded = cached.has_value() && decode_image_file(&fresh, cached->c_str());
    } else if (ends_with_bms(path.c_str()) || path.find('*') != std::string::npos) {
        out.loaded = ends_with_bms(path.c_str())
                         ? image::load_bitmap_sequence(&fresh, path.c_str())
                         : image::load_numbered_frames(&fresh, path.c_str(), image::core_sequence_files());
        if (out.loaded) {
            image::set_up_sequence_frames(&fresh, path.c_str());
            for (int32_t i = 0; i < fresh.frame_count; ++i) fresh.frames[i].state = MV_BITMAP_READY;
        }
    } else {
        out.loaded = decode_image_file(&fresh, path.c_str());
        if (out.loaded) image::apply_size_options(&fresh, name.c_str());
    }
    fresh.name = nullptr;
    if (!out.loaded) discard(fresh);
    return out;
}

// Moves a decoded file into the bitmap; false when it did not load or the bitmap was
// released meanwhile. Under the bitmap's lock.
bool publish(Bitmap* bitmap, Decoded& out) {
    Bitmap& fresh = out.record;
    if (bitmap->name == nullptr || bitmap->state == MV_BITMAP_RELEASED) {
        discard(fresh);
        return false;
    }
    if (!out.source_path.empty()) {
        std::free(bitmap->source_path);
        bitmap->source_path = copy_text(out.source_path.c_str());
    }
    bitmap->frame_rate = 30.0f;
    bitmap->state = MV_BITMAP_READY;
    if (!out.loaded) return false;
    if (bitmap->frames != nullptr || bitmap->atlas != nullptr) {
        // The frames of an earlier load go, and with them the textures they hold.
        DropHardwareData(bitmap);
        free_frames_and_atlas(bitmap);
    }
    if (bitmap->pixels != nullptr) {
        Log(MV_LEVEL_WARNING, "Bitmap '%s' has existing pixel data. Freeing it.\n", bitmap->name);
        image::FreeImagePixels(bitmap);
    }
    bitmap->pixels = fresh.pixels;
    bitmap->width = fresh.width;
    bitmap->height = fresh.height;
    bitmap->pixel_width = fresh.pixel_width;
    bitmap->pixel_height = fresh.pixel_height;
    bitmap->pack_mode = fresh.pack_mode;
    if (fresh.flags & MV_BITMAP_HAS_ALPHA)
        image::set_bitmap_flags(bitmap, MV_BITMAP_HAS_ALPHA);
    else
        image::clear_bitmap_flags(bitmap, MV_BITMAP_HAS_ALPHA);
    bitmap->frames = fresh.frames;
    bitmap->frame_count = fresh.frame_count;
    bitmap->atlas = fresh.atlas;
    if (bitmap->frame_count > 0) SetBitmapFrame(bitmap, 0);
    return true;
}

// Loads the file of a reloadable bitmap. The caller holds the bitmap's lock and its
// load lock; the bitmap's lock is left while the file is decoded.
bool load_file(Bitmap* bitmap) {
    bitmap->state = MV_BITMAP_LOADING;
    const std::string name = bitmap->name;
    const int16_t pack_mode = bitmap->pack_mode;
    unlock_bitmap(bitmap);
    Decoded out = decode_file(name, pack_mode);
    if (!out.loaded) {
        warn_unloaded_asset("Bitmap", name.c_str(), names_tried(name), "not an image it can decode");
        Popup(MV_LEVEL_WARNING, "Unable to load bitmap '%s'.\n", name.c_str());
    }
    lock_bitmap(bitmap);
    return publish(bitmap, out);
}

// Whether the bitmap's pixels are in memory: its own, its atlas's or its frames'.
bool holds_pixels(const Bitmap* bitmap) {
    if (bitmap->atlas != nullptr) return bitmap->atlas->pixels != nullptr;
    if (bitmap->frame_count > 0) return bitmap->frames != nullptr && bitmap->frames[0].pixels != nullptr;
    return bitmap->pixels != nullptr;
}

// The common entry of GetBitmapEx and LoadBitmap: the name to use.
const char* entry_name(const char* name) {
    if (name == nullptr) return "!NONE";
    if (name[0] == '/') {
        Popup(MV_LEVEL_WARNING, "Bitmap '%s' name path starting with '/'. Not allowed.", name);
        return name + 1;
    }
    return name;
}

// The last steps of a new bitmap of GetBitmapEx and LoadBitmap. The record is set up
// under GET_BITMAP, before any other thread can find it, so no wait for the bitmap's
// lock happens while the table's is held; GET_BITMAP is left, then the file loaded.
void finish_new_bitmap(Bitmap* bitmap, int32_t flags, bool fetched_once) {
    set_mode(bitmap, 0);
    bitmap->pack_mode = g_default_pack_mode;
    if (flags != 0) {
        if (printing_counts()) Print("'%s' ref count = 1", bitmap->name);
        note_reference(bitmap);
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        SetBitmapCacheMode(bitmap, flags);
        SetBitmapFrame(bitmap, 0);
        return;
    }
    bitmap->ref_count = 0;
    if (fetched_once) image::clear_bitmap_flags(bitmap, MV_BITMAP_FETCHED_ONCE);
    if (printing_counts()) Print("'%s' ref count = 0 (CACHE_NOTHING)", bitmap->name);
    services::leave_core_lock(MV_LOCK_GET_BITMAP);
}

// Frees everything of a bitmap and clears its entry. Under GET_BITMAP.
void full_release(Bitmap* bitmap) {
    if (bitmap->state == MV_BITMAP_RELEASED) {
        Log(MV_LEVEL_WARNING, "Trying to release null bitmap.");
        return;
    }
    Mutex* lock = bitmap->lock;
    if (lock != nullptr) services::LockMutex(lock);
    bitmap->state = MV_BITMAP_RELEASED;
    DropHardwareData(bitmap);
    FreePixels(bitmap);
    free_frames_and_atlas(bitmap);
    std::free(bitmap->source_path);
    bitmap->source_path = nullptr;
    std::free(bitmap->name);
    bitmap->name = nullptr;
    if (lock != nullptr) services::UnlockMutex(lock);
    if (lock != nullptr && lock != shared_lock()) services::DestroyMutex(lock);
    bitmap->lock = nullptr;
}

// SetBitmapCacheMode with the bitmap's mode and `flags` combined, when that adds
// bits or `revived` (a reference came back at count 0: a hibernation may be under
// way, and SetBitmapCacheMode waits for it and loads again). Otherwise no lock is
// taken: the mode it would set is the one the bitmap has.
void add_cache_flags(Bitmap* bitmap, int32_t flags, bool revived) {
    const uint8_t current = mode_of(bitmap);
    const int32_t combined = flags | current;
    if (revived || combined != current) SetBitmapCacheMode(bitmap, combined);
}

void apply_cache_mode(Bitmap* bitmap, int32_t flags, const uint32_t* hibernation_ticket);

class BitmapResidents final : public render::RendererResidents {
  public:
    int32_t bitmap_capacity() override { return g_used; }
    Bitmap* bitmap_entry(int32_t index) override { return resources::bitmap_entry(index); }
    bool queued_for_upload(Bitmap* bitmap) override { return resources::queued_for_upload(bitmap); }
    void settle_queued_releases() override { free_queued_releases(); }
    void set_cache_mode(Bitmap* bitmap, uint8_t mode) override { SetBitmapCacheMode(bitmap, mode); }
    void set_frame(Bitmap* bitmap, int32_t frame) override { SetBitmapFrame(bitmap, frame); }
    void drop_hardware_data(Bitmap* bitmap) override { DropHardwareData(bitmap); }
    // Fonts another thread is still loading are left out: their glyph tables are
    // being replaced, and they reach the renderer when their load ends.
    int32_t font_capacity() override { return font::font_slots_used(); }
    Font* font_entry(int32_t index) override {
        Font* font = index >= 0 && index < font::font_slots_used() ? &font::font_slots()[index] : nullptr;
        return font != nullptr && font::font_ready(font) ? font : nullptr;
    }
    bool font_has_name(Font* font) override { return font->name != nullptr; }
    void recreate_font_atlas(Font* font) override { runtime::interface_table()->RecreateFontAtlas(font); }
    Bitmap* font_atlas(Font* font) override { return &font->atlas; }
    void drop_glyph_textures(Font* font) override {
        for (int32_t i = 0; font->glyphs != nullptr && i < font->glyph_count; ++i)
            if (font->glyphs[i].image.hw.loaded) MVI_CallRendererToFreeBitmap(&font->glyphs[i].image.hw);
    }
    void free_on_renderer(Bitmap* bitmap) override { MVI_CallRendererToFreeBitmap(&bitmap->hw); }
};

BitmapResidents g_residents;

}  // namespace

Bitmap* GetBitmap(const char* name) { return GetBitmapEx(name, g_default_cache_mode); }

int16_t default_cache_mode() { return g_default_cache_mode; }

bool bitmap_file_found(const char* name) {
    if (name == nullptr || name[0] == '!') return true;
    if (fs::names_url(name) || std::strchr(name, '*') != nullptr) return true;
    if (has_extension(name)) return file_opens(name);
    for (const char* extension : {".png", ".jpg", ".tga", ".bms"})
        if (file_opens(std::string(name) + extension)) return true;
    return false;
}

Bitmap* GetBitmapEx(const char* name, int32_t flags) {
    name = entry_name(name);
    services::enter_core_lock(MV_LOCK_GET_BITMAP);
    if (Bitmap* bitmap = find_used(name)) {
        if (flags == MV_CACHE_QUERY) {
            services::leave_core_lock(MV_LOCK_GET_BITMAP);
            return bitmap;
        }
        bool revived = false;
        if (flags != 0 && !placeholder(bitmap) && !(image::bitmap_flags(bitmap) & MV_BITMAP_FETCHED_ONCE)) {
            revived = bitmap->ref_count == 0;
            ++bitmap->ref_count;
            note_reference(bitmap);
            image::set_bitmap_flags(bitmap, MV_BITMAP_FETCHED_ONCE);
            if (printing_counts()) Print("'%s' ref count++ (GetBitmap): now %d", bitmap->name, bitmap->ref_count);
        }
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        add_cache_flags(bitmap, flags, revived);
        return bitmap;
    }
    if (flags == MV_CACHE_QUERY) {
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        return nullptr;
    }
    Print("..caching bitmap '%s'", name);
    Bitmap* bitmap = claim_entry(name);
    if (bitmap == nullptr) {
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        return nullptr;
    }
    image::store_bitmap_flags(bitmap, MV_BITMAP_RELOADABLE | MV_BITMAP_FETCHED_ONCE);
    finish_new_bitmap(bitmap, flags, true);
    return bitmap;
}

Bitmap* LoadBitmap(const char* name, int32_t flags) {
    name = entry_name(name);
    services::enter_core_lock(MV_LOCK_GET_BITMAP);
    if (Bitmap* bitmap = find_used(name)) {
        if (flags == MV_CACHE_QUERY) {
            services::leave_core_lock(MV_LOCK_GET_BITMAP);
            return bitmap;
        }
        bool revived = false;
        if (flags != 0 && !placeholder(bitmap)) {
            revived = bitmap->ref_count == 0;
            ++bitmap->ref_count;
            note_reference(bitmap);
            if (printing_counts()) Print("'%s' ref count++: now %d", bitmap->name, bitmap->ref_count);
            if (bitmap->ref_count > kReferenceCap) {
                bitmap->ref_count = kReferenceCap;
                Popup(MV_LEVEL_WARNING, "Bitmap '%s' reference count suspiciously high: capping at %d.", bitmap->name,
                      kReferenceCap);
            }
        }
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        add_cache_flags(bitmap, flags, revived);
        return bitmap;
    }
    if (flags == MV_CACHE_QUERY) {
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        return nullptr;
    }
    Print("..caching bitmap '%s'", name);
    Bitmap* bitmap = claim_entry(name);
    if (bitmap == nullptr) {
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        return nullptr;
    }
    image::store_bitmap_flags(bitmap, MV_BITMAP_RELOADABLE);
    finish_new_bitmap(bitmap, flags, false);
    return bitmap;
}

void SetBitmapCacheMode(Bitmap* bitmap, int32_t flags) { apply_cache_mode(bitmap, flags, nullptr); }

namespace {

// SetBitmapCacheMode. For a hibernation, `hibernation_ticket` is the bitmap's count
// of references taken when its count reached 0: if a reference was taken since, the
// bitmap is in use again and stays as it is.
void apply_cache_mode(Bitmap* bitmap, int32_t flags, const uint32_t* hibernation_ticket) {
    if (bitmap == nullptr) return;
    bool hibernated_count;
    {
        services::CoreLockGuard table(MV_LOCK_GET_BITMAP);
        if (bitmap->name == nullptr || placeholder(bitmap) || bitmap->same_as != nullptr) return;
        hibernated_count = counting() && bitmap->ref_count <= 0;
    }
    const uint8_t mode = static_cast<uint8_t>(flags);
    std::unique_lock<std::mutex> loading;
    lock_bitmap(bitmap);
    bool reloadable = false, needs_load = false;
    for (;;) {
        if (hibernation_ticket != nullptr && references_taken(bitmap) != *hibernation_ticket) {
            unlock_bitmap(bitmap);
            return;
        }
        if (bitmap->name == nullptr || mode == bitmap->cache_mode) {
            unlock_bitmap(bitmap);
            return;
        }
        reloadable = (image::bitmap_flags(bitmap) & MV_BITMAP_RELOADABLE) != 0;
        if (!reloadable && bitmap->pixels == nullptr) {
            Log(MV_LEVEL_WARNING, "Bitmap '%s' not reloadable, can't change cache mode.", bitmap->name);
            unlock_bitmap(bitmap);
            return;
        }
        const bool atlas_pixels = bitmap->atlas != nullptr && bitmap->atlas->pixels != nullptr;
        needs_load =
            reloadable && (mode & (MV_CACHE_PIXELS | MV_CACHE_RENDERER)) && bitmap->pixels == nullptr && !atlas_pixels;
        if (!needs_load || loading.owns_lock()) break;
        // Another thread may be loading this bitmap: wait for that load, without
        // holding the bitmap's lock, then look again.
        unlock_bitmap(bitmap);
        loading = std::unique_lock<std::mutex>(load_lock(bitmap));
        lock_bitmap(bitmap);
    }
    if (hibernated_count) set_mode(bitmap, mode);

    if (needs_load) {
        bitmap->state = MV_BITMAP_CREATED;
        load_file(bitmap);
        if (bitmap->name == nullptr) {  // released while it was decoded
            unlock_bitmap(bitmap);
            return;
        }
    }
    // A sequence has no pixels of its own: its frames or its atlas hold them.
    if ((mode & MV_CACHE_RENDERER) && !bitmap->hw.loaded && (bitmap->pixels != nullptr || bitmap->frame_count > 0))
        RequestUpload(bitmap);
    if (reloadable && !(mode & MV_CACHE_PIXELS) && (bitmap->hw.loaded || !(mode & MV_CACHE_RENDERER)))
        FreePixels(bitmap);
    bool waiting;
    {
        services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
        waiting = queued_for_upload(bitmap);
    }
    // A bitmap still waiting for its upload is taken out of the queue as well.
    if ((bitmap->hw.loaded || waiting) && !(mode & MV_CACHE_RENDERER)) DropHardwareData(bitmap);
    if (mode == 0) {
        free_frames_and_atlas(bitmap);
        bitmap->state = MV_BITMAP_CREATED;
    }
    set_mode(bitmap, mode);
    unlock_bitmap(bitmap);
}

}  // namespace

void ReleaseBitmap(Bitmap* bitmap) {
    if (bitmap == nullptr) return;
    services::enter_core_lock(MV_LOCK_GET_BITMAP);
    // Only a record of the table is released: anything else (a stray pointer, a
    // record already released) gets the null-bitmap warning and nothing is freed.
    if (!bitmap_in_table(bitmap) || bitmap->name == nullptr) {
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        Log(MV_LEVEL_WARNING, "Trying to release null bitmap.");
        return;
    }
    if (placeholder(bitmap)) {
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        return;
    }
    services::leave_core_lock(MV_LOCK_GET_BITMAP);
    if (services::IsMainThread() && render::current_render_target() == bitmap) {
        Popup(MV_LEVEL_WARNING,
              "MV_ReleaseBitmap: Releasing current render target bitmap '%s' is not allowed. Please fix your "
              "application code to first set the render target to NULL.",
              bitmap->name);
        render::SetRenderTarget(nullptr);
    }
    services::enter_core_lock(MV_LOCK_GET_BITMAP);
    if (bitmap->name == nullptr) {  // released by another thread meanwhile
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        Log(MV_LEVEL_WARNING, "Trying to release null bitmap.");
        return;
    }
    if (counting()) {
        --bitmap->ref_count;
        if (printing_counts()) Print("ReleaseBitmap: '%s' ref count--: now %d", bitmap->name, bitmap->ref_count);
        const bool popups = !runtime::HasFeature("DISABLE_REFERENCE_COUNT_ERROR_POPUPS");
        if ((image::bitmap_flags(bitmap) & MV_BITMAP_FETCHED_ONCE) && bitmap->ref_count == 0 && popups)
            Popup(MV_LEVEL_WARNING,
                  "Releasing bitmap '%s' too many times: ref counting will get messed up. NOTE: bitmap has been "
                  "accessed using GetBitmap which increses ref count by 1 once.",
                  bitmap->name);
        if (bitmap->ref_count > 0) {
            services::leave_core_lock(MV_LOCK_GET_BITMAP);
            return;
        }
        if (bitmap->ref_count == 0 && (bitmap->flags & MV_BITMAP_RELOADABLE)) {
            Print("Hibernating bitmap '%s'..", bitmap->name);
            const uint32_t ticket = references_taken(bitmap);
            services::leave_core_lock(MV_LOCK_GET_BITMAP);
            apply_cache_mode(bitmap, 0, &ticket);
            return;
        }
        if (bitmap->ref_count < 0) {
            bitmap->ref_count = 0;
            if (popups) Popup(MV_LEVEL_WARNING, "Bitmap '%s' reference count less than zero.", bitmap->name);
            services::leave_core_lock(MV_LOCK_GET_BITMAP);
            return;
        }
    }
    Print("Releasing bitmap '%s'..", bitmap->name);
    if (!upload_allowed_now()) {
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        Popup(MV_LEVEL_ERROR, "MV_ReleaseBitmap '%s' without reference counting is not possible from non-main thread.",
              bitmap->name);
        return;
    }
    full_release(bitmap);
    services::leave_core_lock(MV_LOCK_GET_BITMAP);
}

bool8 SaveBitmap(Bitmap* bitmap, const char* path, int32_t quality) {
    if (bitmap == nullptr) return image::SaveImage(nullptr, path, quality);
    lock_bitmap(bitmap);
    const bool8 saved = image::SaveImage(bitmap, path, quality);
    unlock_bitmap(bitmap);
    return saved;
}

void RefreshBitmap(Bitmap* bitmap) {
    if (bitmap == nullptr || bitmap->name == nullptr || placeholder(bitmap)) return;
    if (fs::names_url(bitmap->name)) {
        // Dropping the cached copy makes the reload below download it again.
        fs::DeleteFile(fs::cache_file_name(bitmap->name).c_str());
        const uint8_t mode = bitmap->cache_mode;
        SetBitmapCacheMode(bitmap, 0);
        SetBitmapCacheMode(bitmap, mode);
        return;
    }
    if (!upload_allowed_now()) {
        Popup(MV_LEVEL_WARNING,
              "Refreshing bitmaps from another thread than main has not been tested properly yet. Not refreshing "
              "bitmap.");
        return;
    }
    if (services::IsMainThread()) render::Flush();
    RendImp* renderer = platform::renderer_imp();
    if (bitmap->flags & MV_BITMAP_RENDER_TARGET) {
        if (renderer != nullptr) renderer->ops->RefreshRenderTarget(renderer, bitmap);
        return;
    }
    std::unique_lock<std::mutex> loading(load_lock(bitmap));
    lock_bitmap(bitmap);
    const bool reloadable = (image::bitmap_flags(bitmap) & MV_BITMAP_RELOADABLE) != 0;
    // Without pixels in memory (a cache mode that drops them after the upload) the
    // file is read again; a bitmap that cannot be read again keeps its texture, the
    // only copy it has.
    if (!holds_pixels(bitmap) && (!reloadable || !load_file(bitmap))) {
        unlock_bitmap(bitmap);
        return;
    }
    if (bitmap->frame_count > 0 || bitmap->atlas != nullptr)
        DropHardwareData(bitmap);
    else if (bitmap->hw.loaded)
        MVI_CallRendererToFreeBitmap(&bitmap->hw);
    bitmap->state = MV_BITMAP_LOADING;
    RequestUpload(bitmap);
    bitmap->state = MV_BITMAP_READY;
    if (reloadable && !(bitmap->cache_mode & MV_CACHE_PIXELS)) FreePixels(bitmap);
    unlock_bitmap(bitmap);
}

bool8 ResizeBitmap(Bitmap* bitmap, int32_t width, int32_t height) {
    if (bitmap == nullptr) return false;
    lock_bitmap(bitmap);
    // A sequence only borrows the pixels of the frame it shows: that frame owns them,
    // and is the one resized.
    Bitmap* owner = bitmap;
    if (bitmap->frame_count > 0) {
        owner = nullptr;
        for (int32_t i = 0; i < bitmap->frame_count && bitmap->pixels != nullptr; ++i)
            if (bitmap->frames[i].same_as == nullptr && bitmap->frames[i].pixels == bitmap->pixels)
                owner = &bitmap->frames[i];
    }
    if (owner == nullptr || owner->pixels == nullptr) {
        unlock_bitmap(bitmap);
        return false;
    }
    Bitmap resized{};
    const bool done = image::MVI_CreateImageResized(&resized, owner, width, height);
    if (done) {
        uint32_t* old_pixels = owner->pixels;
        owner->pixels = resized.pixels;
        owner->width = owner->pixel_width = resized.width;
        owner->height = owner->pixel_height = resized.height;
        resized.pixels = old_pixels;
        image::FreeImagePixels(&resized);
        if (owner != bitmap) {
            bitmap->pixels = owner->pixels;
            bitmap->width = bitmap->pixel_width = owner->width;
            bitmap->height = bitmap->pixel_height = owner->height;
        }
    }
    unlock_bitmap(bitmap);
    return done;
}

Bitmap* CreateBitmap(const char* name, int32_t width, int32_t height, int32_t kind) {
    if (name == nullptr) name = "";
    services::enter_core_lock(MV_LOCK_GET_BITMAP);
    for (int32_t i = 0; i < g_used; ++i) {
        Bitmap& entry = g_table[i];
        if (entry.name == nullptr) break;
        if (entry.name[0] == '\0' || std::strcmp(entry.name, name) != 0) continue;
        if (entry.ref_count < kReferenceCap) ++entry.ref_count;
        if (printing_counts()) Print("'%s' ref count++: now %d", entry.name, entry.ref_count);
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        return &entry;
    }
    Print("..creating bitmap '%s' (%dx%d)", name, width, height);
    // A blank bitmap needs a size that can be allocated; a render target one the
    // renderer can make.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) {
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        Log(MV_LEVEL_WARNING, "CreateBitmap '%s': size %dx%d is not possible.", name, width, height);
        return nullptr;
    }
    Bitmap* bitmap = claim_entry(name);
    if (bitmap == nullptr) {
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        return nullptr;
    }
    if (printing_counts()) Print("'%s' ref count = 1", bitmap->name);
    // Set up before GET_BITMAP is left, while no other thread can find the record.
    bitmap->width = bitmap->pixel_width = width;
    bitmap->height = bitmap->pixel_height = height;
    bitmap->pack_mode = 3;
    if (kind != 1) {
        // A size that cannot be had fails like a file that cannot be decoded, and
        // the entry stays free.
        bitmap->pixels = static_cast<uint32_t*>(std::calloc(size_t(width) * size_t(height), 4));
        if (bitmap->pixels == nullptr) {
            std::free(bitmap->name);
            std::memset(bitmap, 0, sizeof *bitmap);
            services::leave_core_lock(MV_LOCK_GET_BITMAP);
            Popup(MV_LEVEL_WARNING, "CreateBitmap '%s': unable to allocate %dx%d pixels.", name, width, height);
            return nullptr;
        }
        set_mode(bitmap, MV_CACHE_PIXELS | MV_CACHE_RENDERER);
        bitmap->state = MV_BITMAP_READY;
        services::leave_core_lock(MV_LOCK_GET_BITMAP);
        return bitmap;
    }
    image::store_bitmap_flags(bitmap, MV_BITMAP_RENDER_TARGET);
    services::leave_core_lock(MV_LOCK_GET_BITMAP);
    lock_bitmap(bitmap);
    RendImp* renderer = platform::renderer_imp();
    if (upload_allowed_now() && renderer != nullptr && runtime::core().renderer_ready) {
        renderer->ops->CreateRenderTarget(renderer, bitmap);
        if (bitmap->hw.renderer_data != nullptr) bitmap->hw.loaded = 1;
    } else {
        queue_render_target(bitmap);
    }
    bitmap->state = MV_BITMAP_READY;
    unlock_bitmap(bitmap);
    return bitmap;
}

void SetBitmapFrame(Bitmap* bitmap, int32_t frame) {
    if (bitmap == nullptr || bitmap->frames == nullptr || bitmap->frame_count <= 0) return;
    if (frame < 0) frame = 0;
    const Bitmap& source = bitmap->frames[frame % bitmap->frame_count];
    bitmap->width = source.width;
    bitmap->height = source.height;
    bitmap->pixels = source.pixels;
    bitmap->pixel_width = source.pixel_width;
    bitmap->pixel_height = source.pixel_height;
    bitmap->flags = static_cast<uint8_t>((bitmap->flags & ~MV_BITMAP_HAS_ALPHA) | (source.flags & MV_BITMAP_HAS_ALPHA));
    bitmap->hw = source.hw;
}

Bitmap* bitmap_entry(int32_t index) {
    return index >= 0 && index < kBitmapTableSize ? &g_table[index] : nullptr;
}

int32_t bitmap_used_count() { return g_used; }

bool bitmap_in_table(const Bitmap* bitmap) {
    return bitmap >= &g_table[0] && bitmap < &g_table[kBitmapTableSize];
}

void set_image_decoder(ImageDecoder decoder) { g_decoder = decoder; }

void install_bitmap_residents() { render::install_renderer_residents(&g_residents); }

void release_bitmap_table() {
    const bool reference_counting = counting();
    int32_t released = 0, left = 0;
    for (int32_t i = 0; i < g_used; ++i) {
        Bitmap* bitmap = &g_table[i];
        if (bitmap->name == nullptr || placeholder(bitmap)) continue;
        if (reference_counting && bitmap->ref_count == 0) {
            // Taken back at count 0 (GetBitmap counts once a run), it may still hold
            // pixels and a texture: those go as in a hibernation.
            if (bitmap->cache_mode != 0) SetBitmapCacheMode(bitmap, 0);
            ++left;
            continue;
        }
        if (reference_counting) {
            Log(MV_LEVEL_WARNING, "Bitmap '%s' Reference count %d at exit, releasing...", bitmap->name,
                bitmap->ref_count);
            bitmap->ref_count = 1;
            image::clear_bitmap_flags(bitmap, MV_BITMAP_FETCHED_ONCE);
        }
        ReleaseBitmap(bitmap);
        ++released;
    }
    release_resource_queue();
    // What is left (hibernated bitmaps, placeholders) holds neither pixels nor
    // textures: the records go with the table.
    services::CoreLockGuard table(MV_LOCK_GET_BITMAP);
    for (int32_t i = 0; i < g_used; ++i) {
        Bitmap* bitmap = &g_table[i];
        if (bitmap->name == nullptr) continue;
        Mutex* lock = bitmap->lock;
        free_frames_and_atlas(bitmap);
        std::free(bitmap->pixels);
        std::free(bitmap->name);
        std::free(bitmap->source_path);
        if (lock != nullptr && lock != shared_lock()) services::DestroyMutex(lock);
        std::memset(bitmap, 0, sizeof *bitmap);
    }
    if (released + left > 0) Log(MV_LEVEL_INFO, "Bitmaps released: %d; hibernated at exit: %d.", released, left);
    g_used = 0;
}

}  // namespace mirvo::resources
