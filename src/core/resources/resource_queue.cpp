// The resource queue's three lists and the routines that move bitmaps to and from
// the renderer. RESOURCE_QUEUE is held for list operations only, never across a
// renderer call; the frame works on copies of the lists.
#include "resources/resource_queue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "image/image_loaders.h"
#include "mirvo/backends.h"
#include "mirvo/core_locks.h"
#include "platform/implementation_libraries.h"
#include "render/draw_batcher.h"
#include "render/renderer_init.h"
#include "resources/bitmap_manager.h"
#include "runtime/core_state.h"
#include "runtime/log.h"
#include "services/core_locks.h"
#include "services/named_mutexes.h"
#include "services/threads.h"
#include "services/time.h"

namespace mirvo::resources {

using runtime::Log;
using runtime::Popup;
using runtime::Print;

namespace {

// Checked only after each font or bitmap is handled, so one slow item can run past it. The
// unsigned subtraction also holds across a wrap of GetTime.
constexpr uint32_t kServiceBudgetMs = 50;

// release_list owns heap copies of hardware data detached from their bitmaps. The two upload lists
// hold borrowed pointers, each at most once, since every add checks for a duplicate first.
struct Lists {
    std::vector<std::unique_ptr<BitmapHardwareData>> release_list;
    std::vector<Bitmap*> upload_list;
    std::vector<Font*> font_upload_list;
};

Lists& lists() {
    // A function-local static, built on first use, so no list is touched before that.
    static Lists the_lists;
    return the_lists;
}

// Stays null until set_font_uploader is called. Fonts serviced while it is null are still taken
// out of the queue, without an upload.
FontUploader g_font_uploader = nullptr;

// Names starting with '!' are placeholders; a null name marks an entry that is not in use.
bool placeholder_or_unnamed(const Bitmap* bitmap) {
    return bitmap == nullptr || bitmap->name == nullptr || bitmap->name[0] == '!';
}

bool developer_mode() {
    const ProgramInterface* prog = runtime::program();
    return prog != nullptr && prog->developer_mode;
}

const char* name_or_null(const Bitmap* bitmap) {
    return bitmap != nullptr && bitmap->name != nullptr ? bitmap->name : "null";
}

// The pending quads may use a texture about to change; only the main thread draws.
void flush_drawing() {
    if (services::IsMainThread()) render::Flush();
}

template <typename T>
void remove_first(std::vector<T*>& list, T* item) {
    auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end()) list.erase(found);
}

void add_to_upload_list(Bitmap* bitmap) {
    services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
    auto& uploads = lists().upload_list;
    if (uploads.empty()) uploads.reserve(32);
    // Adding the same bitmap twice leaves a single entry.
    if (std::find(uploads.begin(), uploads.end(), bitmap) == uploads.end()) uploads.push_back(bitmap);
}

void create_render_target(Bitmap* bitmap) {
    RendImp* renderer = platform::renderer_imp();
    // With no renderer ready this returns without creating anything. ServiceResourceQueue still
    // removes the entry afterwards.
    if (renderer == nullptr || !runtime::core().renderer_ready) return;
    renderer->ops->CreateRenderTarget(renderer, bitmap);
    // The texture is the renderer's from here on: marked so that it is freed like any other.
    if (bitmap->hw.renderer_data != nullptr) bitmap->hw.loaded = 1;
}

// The frames of an atlas sequence and the bitmap's copy of the current one name the
// atlas's texture: once it is freed or queued for release, none of them holds it.
// The frames keep their own texture coordinates for the next upload.
void forget_atlas_texture(Bitmap* bitmap) {
    // Each frame's texture pointer is cleared and its loaded flag reset. Its texture coordinates
    // are kept.
    for (int32_t i = 0; i < bitmap->frame_count; ++i) {
        bitmap->frames[i].hw.loaded = 0;
        bitmap->frames[i].hw.renderer_data = nullptr;
    }
    std::memset(&bitmap->hw, 0, sizeof bitmap->hw);
}

}  // namespace

bool upload_allowed_now() {
    if (services::IsMainThread()) return true;
    RendImp* renderer = platform::renderer_imp();
    return renderer != nullptr && renderer->ops->CanUploadFromAnyThread(renderer);
}

bool MVI_CallRendererToLoadBitmap(Bitmap* bitmap) {
    // The thread is checked only in developer mode; otherwise a call from another thread goes on.
    if (developer_mode() && !services::IsMainThread() && !upload_allowed_now()) {
        Popup(MV_LEVEL_WARNING, "MVI_CallRendererToLoadBitmap from non-renderer thread. Code fix required.");
        return false;
    }
    if (bitmap == nullptr) {
        Popup(MV_LEVEL_WARNING, "MVI_CallRendererToLoadBitmap: parameter is null bitmap.");
        return false;
    }
    if (bitmap->pixels == nullptr) {
        Popup(MV_LEVEL_WARNING, "MVI_CallRendererToLoadBitmap: Bitmap '%s' missing pixels.", name_or_null(bitmap));
        return false;
    }
    RendImp* renderer = platform::renderer_imp();
    if (renderer == nullptr) return false;
    flush_drawing();
    // A texture already present is freed first, so the new upload does not leave it behind.
    if (bitmap->hw.loaded) {
        Popup(MV_LEVEL_WARNING, "MVI_CallRendererToLoadBitmap: Bitmap '%s' already loaded to gpu. Freeing...",
              name_or_null(bitmap));
        MVI_CallRendererToFreeBitmap(&bitmap->hw);
    }
    if (!renderer->ops->UploadBitmap(renderer, bitmap)) return false;
    // The flag is set only when the renderer accepted the upload.
    bitmap->hw.loaded = 1;
    return true;
}

void MVI_CallRendererToFreeBitmap(BitmapHardwareData* hw) {
    if (developer_mode() && !services::IsMainThread() && !upload_allowed_now()) {
        Popup(MV_LEVEL_WARNING, "MVI_CallRendererToFreeBitmap from non-renderer thread. Code fix required.");
        return;
    }
    if (hw == nullptr) {
        Popup(MV_LEVEL_WARNING, "MVI_CallRendererToFreeBitmap: parameter is null bitmap hw data.");
        return;
    }
    // Only loaded data reaches the renderer. Renderer data without the loaded flag is reported and
    // left as it is.
    if (hw->loaded) {
        RendImp* renderer = platform::renderer_imp();
        if (renderer == nullptr) return;
        flush_drawing();
        renderer->ops->FreeBitmapData(renderer, hw);
        // Zeroing also clears loaded, so a second free of the same data only falls into the
        // warning branch.
        std::memset(hw, 0, sizeof *hw);
    } else if (hw->renderer_data != nullptr) {
        Popup(MV_LEVEL_WARNING, "MVI_CallRendererToFreeBitmap: Bitmap %p not loaded to gpu but implementation data exists.",
              static_cast<void*>(hw));
    }
}

void MVI_QueueBitmapHardwareDataRelease(Bitmap* bitmap) {
    if (bitmap == nullptr) return;
    if (!bitmap->hw.loaded) {
        Popup(MV_LEVEL_WARNING, "MVI_QueueBitmapHardwareDataRelease: Bitmap '%s' hw data is not ready. No reason to release.",
              name_or_null(bitmap));
        return;
    }
    auto& releases = lists().release_list;
    if (releases.empty()) releases.reserve(32);
    // The copy on the heap now names the texture. Zeroing the bitmap's own hw means only the
    // release list frees it, in ServiceResourceQueue or at shutdown.
    releases.push_back(std::make_unique<BitmapHardwareData>(bitmap->hw));
    std::memset(&bitmap->hw, 0, sizeof bitmap->hw);
}

void RequestUpload(Bitmap* bitmap) {
    if (bitmap == nullptr) return;
    // Off the main thread, without an any-thread renderer, the bitmap is queued at most once and
    // uploaded by the frame.
    if (!upload_allowed_now()) {
        add_to_upload_list(bitmap);
        return;
    }
    if (platform::renderer_imp() == nullptr && !render::RegainRenderer()) return;
    // A single image needs a nonzero size and a successful upload. Otherwise it is logged and
    // stays without a texture.
    if (bitmap->frame_count == 0) {
        if (bitmap->width != 0 && bitmap->height != 0 && MVI_CallRendererToLoadBitmap(bitmap)) return;
        Log(MV_LEVEL_WARNING, "Unable to upload bitmap '%s' (%dx%d) to renderer.\n", name_or_null(bitmap),
            bitmap->width, bitmap->height);
        return;
    }
    Bitmap* atlas = bitmap->atlas;
    // The atlas is uploaded once, and every frame then copies its texture, size and loaded flag.
    if (atlas != nullptr) MVI_CallRendererToLoadBitmap(atlas);
    for (int32_t i = 0; i < bitmap->frame_count; ++i) {
        Bitmap& frame = bitmap->frames[i];
        if (atlas != nullptr) {
            frame.hw.renderer_data = atlas->hw.renderer_data;
            frame.hw.texture_width = atlas->hw.texture_width;
            frame.hw.texture_height = atlas->hw.texture_height;
            frame.hw.loaded = atlas->hw.loaded;
        } else if (frame.same_as == nullptr) {
            MVI_CallRendererToLoadBitmap(&frame);
        }
        // A repeated frame takes the hardware data of its same_as frame as it stands at this point
        // in the loop.
        if (frame.same_as != nullptr) frame.hw = frame.same_as->hw;
    }
    // The current frame is applied again now that the frames' hardware data has changed.
    SetBitmapFrame(bitmap, static_cast<int32_t>(bitmap->current_frame));
}

void queue_render_target(Bitmap* bitmap) { add_to_upload_list(bitmap); }

void DropHardwareData(Bitmap* bitmap) {
    if (placeholder_or_unnamed(bitmap)) return;
    if (!upload_allowed_now()) {
        // Held across the whole branch, because MVI_QueueBitmapHardwareDataRelease expects the
        // caller to hold RESOURCE_QUEUE.
        services::enter_core_lock(MV_LOCK_RESOURCE_QUEUE);
        auto& uploads = lists().upload_list;
        // A bitmap still waiting for its upload is only taken out of the list; no release is
        // queued for it.
        if (std::find(uploads.begin(), uploads.end(), bitmap) != uploads.end()) {
            remove_first(uploads, bitmap);
            // The lock is left before logging.
            services::leave_core_lock(MV_LOCK_RESOURCE_QUEUE);
            Log(MV_LEVEL_WARNING, "Bitmap '%s' still in hardware upload queue. Removing it.", bitmap->name);
            return;
        }
        if (bitmap->atlas != nullptr) {
            MVI_QueueBitmapHardwareDataRelease(bitmap->atlas);
            forget_atlas_texture(bitmap);
        } else if (bitmap->frame_count == 0) {
            MVI_QueueBitmapHardwareDataRelease(bitmap);
        } else {
            // Frames with same_as share another frame's texture, so only the owning frames are
            // queued, each once.
            for (int32_t i = 0; i < bitmap->frame_count; ++i)
                if (bitmap->frames[i].same_as == nullptr) MVI_QueueBitmapHardwareDataRelease(&bitmap->frames[i]);
            std::memset(&bitmap->hw, 0, sizeof bitmap->hw);
        }
        services::leave_core_lock(MV_LOCK_RESOURCE_QUEUE);
        return;
    }
    // On the main path a renderer must be bound and ready, or nothing is freed.
    if (!render::RegainRenderer() || !runtime::core().renderer_ready) return;
    {
        // A bitmap still waiting for its upload never reaches the renderer now.
        services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
        remove_first(lists().upload_list, bitmap);
    }
    if (bitmap->atlas != nullptr) {
        // The atlas goes through this same function, which also takes it out of the upload list.
        if (bitmap->atlas->hw.loaded) DropHardwareData(bitmap->atlas);
        forget_atlas_texture(bitmap);
    } else if (bitmap->frame_count > 0) {
        // The sequence's own pixels pointer is cleared without freeing, as FreePixels does too;
        // the frames keep theirs.
        bitmap->pixels = nullptr;
        for (int32_t i = 0; i < bitmap->frame_count; ++i) {
            Bitmap& frame = bitmap->frames[i];
            if (frame.same_as == nullptr && frame.hw.loaded) MVI_CallRendererToFreeBitmap(&frame.hw);
        }
        std::memset(&bitmap->hw, 0, sizeof bitmap->hw);
    } else if (bitmap->hw.loaded) {
        MVI_CallRendererToFreeBitmap(&bitmap->hw);
    }
}

void FreePixels(Bitmap* bitmap) {
    Bitmap* owner = bitmap;
    // Walks up the atlas links to the bitmap that owns the pixels. A placeholder or unnamed link
    // anywhere on the way stops the walk with nothing freed.
    while (owner != nullptr) {
        if (placeholder_or_unnamed(owner)) return;
        if (owner->atlas == nullptr) break;
        owner = owner->atlas;
    }
    if (owner == nullptr) return;
    if (owner->frame_count == 0) {
        image::FreeImagePixels(owner);
        return;
    }
    for (int32_t i = 0; i < owner->frame_count; ++i)
        if (owner->frames[i].same_as == nullptr) image::FreeImagePixels(&owner->frames[i]);
    owner->pixels = nullptr;
}

void ServiceResourceQueue() {
    std::vector<std::unique_ptr<BitmapHardwareData>> releases;
    std::vector<Bitmap*> uploads;
    std::vector<Font*> fonts;
    {
        services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
        // The release list is emptied and taken over here. The upload lists are only copied, so
        // their entries stay shared until handled. This lets DropHardwareData and
        // forget_font_upload remove one meanwhile, and lets the still_queued check notice it.
        releases.swap(lists().release_list);
        uploads = lists().upload_list;
        fonts = lists().font_upload_list;
    }
    const uint32_t start = services::GetTime();
    auto over_budget = [&] { return services::GetTime() - start > kServiceBudgetMs; };

    // Every queued release is freed, with no time budget, before any upload.
    for (auto& hw : releases) {
        Print("Freeing bitmap hardware data %dx%d.", hw->texture_width, hw->texture_height);
        MVI_CallRendererToFreeBitmap(hw.get());
    }
    releases.clear();

    // Each step handles at least one entry: fonts that used the whole budget still
    // leave one bitmap its turn.
    for (Font* font : fonts) {
        if (font != nullptr && g_font_uploader != nullptr) g_font_uploader(font);
        {
            services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
            // Removed whether or not an uploader is set.
            remove_first(lists().font_upload_list, font);
        }
        // Fonts not reached stay in the shared list for the next frame; the bitmaps below still
        // get at least one turn.
        if (over_budget()) break;
    }
    for (Bitmap* bitmap : uploads) {
        // The entry is read under the table's lock, but its own lock is waited for
        // after leaving it: a worker may hold that lock a while, and lookups must go
        // on meanwhile. Full releases happen on this thread, so the record stays.
        Mutex* lock = nullptr;
        bool named = false;
        {
            services::CoreLockGuard table(MV_LOCK_GET_BITMAP);
            named = bitmap != nullptr && bitmap->name != nullptr;
            if (named) lock = bitmap->lock;
        }
        if (named) {
            if (lock != nullptr) services::LockMutex(lock);
            bool still_queued;
            {
                // A release or hibernation in between has already taken it out.
                services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
                auto& list = lists().upload_list;
                still_queued = std::find(list.begin(), list.end(), bitmap) != list.end();
            }
            // The name is read again because a release may have cleared it while this thread
            // waited for the bitmap's lock.
            if (!still_queued || bitmap->name == nullptr) {
                // Nothing to do.
            } else if (bitmap->flags & MV_BITMAP_RENDER_TARGET) {
                create_render_target(bitmap);
            } else if (bitmap->pixels != nullptr || bitmap->frame_count > 0) {
                RequestUpload(bitmap);
                // Once uploaded, the pixels are freed unless the cache mode keeps them.
                if (!(bitmap->cache_mode & MV_CACHE_PIXELS)) FreePixels(bitmap);
            } else {
                Log(MV_LEVEL_WARNING,
                    "ResourceQueue unpacking Bitmap '%s' data is not valid anymore. Most likely it has just been released.",
                    bitmap->name);
            }
            {
                services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
                // Taken out whichever branch ran, so a bitmap that could not be handled is not
                // tried again.
                remove_first(lists().upload_list, bitmap);
            }
            if (lock != nullptr) services::UnlockMutex(lock);
        } else {
            // A null or unnamed entry is only dropped.
            services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
            remove_first(lists().upload_list, bitmap);
        }
        if (over_budget()) break;
    }
}

bool queued_for_upload(const Bitmap* bitmap) {
    // Takes no lock itself, as the header requires the caller to hold RESOURCE_QUEUE.
    const auto& uploads = lists().upload_list;
    return std::find(uploads.begin(), uploads.end(), bitmap) != uploads.end();
}

void set_font_uploader(FontUploader uploader) { g_font_uploader = uploader; }

bool queue_font_upload(Font* font) {
    services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
    auto& fonts = lists().font_upload_list;
    // A font already queued is not added again.
    if (std::find(fonts.begin(), fonts.end(), font) != fonts.end()) return false;
    if (fonts.empty()) fonts.reserve(32);
    fonts.push_back(font);
    return true;
}

void forget_font_upload(Font* font) {
    services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
    remove_first(lists().font_upload_list, font);
}

void release_resource_queue() {
    std::vector<std::unique_ptr<BitmapHardwareData>> releases;
    {
        services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
        releases.swap(lists().release_list);
        // Pending uploads are dropped unhandled. The releases are freed after the lock is left, so
        // no renderer call runs under it.
        lists().upload_list.clear();
        lists().font_upload_list.clear();
    }
    for (auto& hw : releases) MVI_CallRendererToFreeBitmap(hw.get());
}

void free_queued_releases() {
    std::vector<std::unique_ptr<BitmapHardwareData>> releases;
    {
        services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
        releases.swap(lists().release_list);
    }
    // The upload lists stay as they are, for the frame to handle later.
    for (auto& hw : releases) MVI_CallRendererToFreeBitmap(hw.get());
}

QueueCounts resource_queue_counts() {
    services::CoreLockGuard queue(MV_LOCK_RESOURCE_QUEUE);
    // The counts are read under the lock, so all three come from the same moment.
    return {lists().release_list.size(), lists().upload_list.size(), lists().font_upload_list.size()};
}

}  // namespace mirvo::resources
