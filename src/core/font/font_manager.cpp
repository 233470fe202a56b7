// The font table: 32 slots, found by exact name under core lock GET_FONT. A new
// font is loaded outside the lock; a thread that finds a font another thread is
// still loading waits until its glyph table is complete, so nobody reads glyphs
// that are being replaced.
#include "font/font_manager.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "font/font_atlas.h"
#include "font/font_loading.h"
#include "font/font_memory.h"
#include "font/glyph_textures.h"
#include "font/text_markup.h"
#include "mirvo/core_locks.h"
#include "resources/asset_warning.h"
#include "resources/bitmap_manager.h"
#include "runtime/core_state.h"
#include "runtime/interface_table.h"
#include "runtime/log.h"
#include "services/core_locks.h"
#include "services/threads.h"

namespace mirvo::font {

using runtime::Popup;
using runtime::Print;

namespace {

// A slot is free when its name is null; g_used only grows in allocate_font and is reset to 0 by
// release_all_fonts.
Font g_fonts[kFontSlots];
int32_t g_used = 0;  // slots ever used: the first free one is searched below it

// Slots whose font is being loaded, and by which thread.
struct LoadMark {
    // loading is read without g_load_mutex by wait_for_font_load and font_ready, so it is atomic;
    // it is changed only under the mutex so that a waiter cannot miss the notify.
    std::atomic<bool> loading{false};
    std::atomic<uint32_t> loader{0};
};
LoadMark g_loads[kFontSlots];
std::mutex g_load_mutex;
std::condition_variable g_load_done;

// Maps a pointer back to its slot by address; returns -1 for a Font outside the table.
int32_t slot_of(const Font* font) {
    for (int32_t i = 0; i < kFontSlots; ++i)
        if (&g_fonts[i] == font) return i;
    return -1;
}

bool counting() {
    const ProgramInterface* prog = runtime::program();
    return prog != nullptr && prog->reference_counting;
}

bool printing_counts() {
    return runtime::core().print_reference_count_changes;
}

// Names starting with '!' (such as "!NONE") gain no reference when found again.
bool placeholder(const char* name) {
    return name[0] == '!';
}

char* copy_text(const char* text) {
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

// Under GET_FONT.
Font* find_font(const char* name) {
    // Only slots below g_used are searched, and names are compared exactly.
    for (int32_t i = 0; i < g_used; ++i)
        if (g_fonts[i].name != nullptr && std::strcmp(g_fonts[i].name, name) == 0)
            return &g_fonts[i];
    return nullptr;
}

// A fresh record with one reference in the first free slot. Under GET_FONT.
Font* allocate_font(const char* name) {
    // The first slot with a null name below g_used is reused; otherwise the slot at g_used is
    // taken, which must be below kFontSlots.
    int32_t index = g_used;
    for (int32_t i = 0; i < g_used; ++i)
        if (g_fonts[i].name == nullptr) {
            index = i;
            break;
        }
    if (index >= kFontSlots) {
        Popup(MV_LEVEL_WARNING, "Out of free fonts.");
        return nullptr;
    }
    Font* font = &g_fonts[index];
    // The slot is zeroed so nothing of a previously freed font remains.
    std::memset(static_cast<void*>(font), 0, sizeof *font);
    font->name = copy_text(name);
    // If the name copy fails, the slot keeps a null name and stays free, and g_used is unchanged.
    if (font->name == nullptr) return nullptr;
    if (index == g_used) ++g_used;
    font->scale = 1.0f;
    font->ref_count = 1;
    return font;
}

// Under GET_FONT, for a font just allocated.
void mark_loading(const Font* font) {
    // The loader's thread id lets that same thread pass wait_for_font_load, so it never waits on
    // its own load.
    LoadMark& mark = g_loads[slot_of(font)];
    std::lock_guard lock(g_load_mutex);
    mark.loader = services::GetThreadId();
    mark.loading = true;
}

void mark_loaded(const Font* font) {
    {
        std::lock_guard lock(g_load_mutex);
        g_loads[slot_of(font)].loading = false;
    }
    // The notify comes after the mutex is released; every waiter, on any slot, wakes and rechecks
    // its own mark.
    g_load_done.notify_all();
}

}  // namespace

void wait_for_font_load(const Font* font) {
    const int32_t slot = slot_of(font);
    if (slot < 0) return;
    LoadMark& mark = g_loads[slot];
    // This first check runs without the mutex; the predicate is checked again under it, so a load
    // that ends between the check and the wait is not missed.
    if (!mark.loading || mark.loader == services::GetThreadId()) return;
    std::unique_lock lock(g_load_mutex);
    g_load_done.wait(lock, [&] { return !mark.loading.load(); });
}

namespace {

// GetFont (by_get_font) and LoadFont: find or create, then load outside the lock.
Font* request_font(const char* name, bool by_get_font) {
    if (name == nullptr) name = "";
    services::enter_core_lock(MV_LOCK_GET_FONT);
    if (Font* font = find_font(name)) {
        // A found font gains a reference unless its name is a placeholder or GetFont finds a font
        // GetFont already marked: GetFont adds at most one reference to a font, LoadFont one per
        // call.
        if (!placeholder(name) && !(by_get_font && (font->flags & MV_FONT_FROM_GET_FONT))) {
            ++font->ref_count;
            if (printing_counts())
                Print(
                    by_get_font ? "'%s' ref count++ (GetFont): now %d" : "'%s' ref count++: now %d",
                    font->name, font->ref_count);
        }
        services::leave_core_lock(MV_LOCK_GET_FONT);
        // The wait happens after leaving GET_FONT, so the table stays usable while the loader
        // works.
        wait_for_font_load(font);
        return font;
    }
    Font* font = allocate_font(name);
    if (font == nullptr) {
        services::leave_core_lock(MV_LOCK_GET_FONT);
        return nullptr;
    }
    if (printing_counts())
        Print(by_get_font ? "'%s' ref count = 1 (GetFont)" : "'%s' ref count = 1", font->name);
    if (by_get_font) font->flags |= MV_FONT_FROM_GET_FONT;
    // The slot is marked before the lock is left, so any thread that finds the new slot waits for
    // the load to finish.
    mark_loading(font);
    services::leave_core_lock(MV_LOCK_GET_FONT);

    Print(by_get_font ? "..caching font '%s'" : "..caching font '%s' ", font->name);
    // Only the low byte of the default cache mode is kept.
    font->cache_mode = static_cast<uint8_t>(resources::default_cache_mode() & 0xFF);
    // Loading starts from 256 zeroed glyphs.
    reset_glyph_table(font, 256);
    // A font whose tables the memory cannot hold is not loaded; the failure never
    // leaves as an exception through the program's call.
    try {
        if (!load_font(font, font->name)) {
            // A font file is read when the name holds ".mft"; its description is name + ".xml".
            const std::string name = font->name;
            std::vector<std::string> tried;
            if (name.find(".mft") != std::string::npos) tried.push_back(name);
            tried.push_back(name + ".xml");
            resources::warn_unloaded_asset("Font", font->name, tried,
                                           "not a font file it can read, nor a font description it can generate from");
            Popup(MV_LEVEL_WARNING, "Unable to load font '%s'.", font->name);
        }
        // GetFont builds the atlas directly, while LoadFont goes through the interface table's
        // entry when it has one.
        if (by_get_font) {
            RecreateFontAtlas(font);
        } else if (MirvoInterface* table = runtime::interface_table();
                   table->RecreateFontAtlas != nullptr) {
            table->RecreateFontAtlas(font);
        }
    } catch (const std::bad_alloc&) {
        free_glyph_textures(font);
        free_font_atlas(font);
        reset_glyph_table(font, 0);
        Popup(MV_LEVEL_WARNING, "Unable to load font '%s': out of memory.", font->name);
    }
    // Every path after mark_loading reaches this line, so waiters are released even when loading
    // failed.
    mark_loaded(font);
    return font;
}

}  // namespace

Font* GetFont(const char* name) {
    return request_font(name, true);
}

Font* LoadFont(const char* name) {
    return request_font(name, false);
}

void ReleaseFont(Font* font) {
    if (font == nullptr) {
        Popup(MV_LEVEL_WARNING, "Trying to release a null font.");
        return;
    }
    // The wait for a load in progress comes before GET_FONT is taken, so the lock is not held
    // while waiting.
    wait_for_font_load(font);
    services::CoreLockGuard table(MV_LOCK_GET_FONT);
    if (font->name == nullptr) {
        Popup(MV_LEVEL_WARNING, "Trying to release a font that has already been freed.");
        return;
    }
    // Without reference counting, a release frees the font at once.
    if (!counting()) {
        MVI_FONTS_ReleaseFont(font);
        return;
    }
    // With counting on, reaching zero only prints a message: the font stays loaded in its slot,
    // and a later LoadFont finds it and counts it up again.
    --font->ref_count;
    if (printing_counts())
        Print("ReleaseFont '%s' ref count--: now %d", font->name, font->ref_count);
    if ((font->flags & MV_FONT_FROM_GET_FONT) && font->ref_count == 0)
        Popup(MV_LEVEL_WARNING,
              "Releasing font '%s' too many times: ref counting will get messed up. NOTE: font has "
              "been accessed "
              "using GetFont which increses ref count by 1 once.",
              font->name);
    if (font->ref_count == 0) {
        Print("Hibernating Font '%s'..", font->name);
    } else if (font->ref_count < 0) {
        // A count below zero is clamped back to zero.
        font->ref_count = 0;
        Popup(MV_LEVEL_WARNING, "Font '%s' reference count less than zero.", font->name);
    }
}

void MVI_FONTS_ReleaseFont(Font* font) {
    if (font == nullptr) {
        Popup(MV_LEVEL_WARNING, "Trying to release null font in MVI_FONTS_ReleaseFont.");
        return;
    }
    // The font is freed regardless of its reference count.
    services::CoreLockGuard table(MV_LOCK_GET_FONT);
    runtime::Log(MV_LEVEL_INFO, "Releasing font '%s'...\n",
                 font->name != nullptr ? font->name : "");
    free_glyph_textures(font);
    free_font_atlas(font);
    // free_font zeroes the record, so the slot reads as free; g_used is not lowered.
    free_font(font);
}

Font* font_slots() {
    return g_fonts;
}

int32_t font_slots_used() {
    return g_used;
}

bool font_ready(const Font* font) {
    const int32_t slot = slot_of(font);
    // A slot is ready only when it is named and not marked as loading, so a freed slot or one
    // being refilled fails.
    return slot >= 0 && font->name != nullptr && !g_loads[slot].loading;
}

void release_all_fonts() {
    const bool reference_counting = counting();
    for (int32_t i = 0; i < g_used; ++i) {
        Font* font = &g_fonts[i];
        if (font->name == nullptr) continue;
        // Each font's load is waited for before it is freed, so no loader is still writing its
        // glyphs.
        wait_for_font_load(font);
        if (reference_counting && font->ref_count != 0)
            Print("Font '%s' Reference count %d at exit, releasing...", font->name,
                  font->ref_count);
        MVI_FONTS_ReleaseFont(font);
    }
    // g_used returns to 0 only after every named slot has been freed.
    g_used = 0;
    forget_failed_inline_images();
}

}  // namespace mirvo::font
