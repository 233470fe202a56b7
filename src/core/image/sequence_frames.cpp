// Frames and atlas records of a sequence.
#include "image/sequence_frames.h"

#include <cstdlib>
#include <cstring>

#include "mirvo/core_locks.h"
#include "services/core_locks.h"

namespace mirvo::image {

namespace {

void free_frames(Bitmap* bitmap) {
    if (bitmap->frames != nullptr) {
        for (int32_t i = 0; i < bitmap->frame_count; ++i) {
            Bitmap& frame = bitmap->frames[i];
            // A frame with same_as set shares another frame's pixels, so only the owning frame's
            // buffer is freed, and only once.
            if (frame.same_as == nullptr) std::free(frame.pixels);
            std::free(frame.name);
            std::free(frame.source_path);
        }
        std::free(bitmap->frames);
    }
    // The bitmap only borrowed a frame's pixels.
    if (bitmap->frame_count > 0) bitmap->pixels = nullptr;
    bitmap->frames = nullptr;
    bitmap->frame_count = 0;
}

}  // namespace

char* copy_name(const char* text) {
    if (text == nullptr) return nullptr;
    // The length includes the terminator, so the copy ends with it. Null also comes back when the
    // allocation fails.
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy != nullptr) std::memcpy(copy, text, length);
    return copy;
}

Bitmap* new_atlas_record(const char* name) {
    // calloc leaves every field not set below zero or null.
    auto* atlas = static_cast<Bitmap*>(std::calloc(1, sizeof(Bitmap)));
    if (atlas == nullptr) return nullptr;
    atlas->name = copy_name(name);
    atlas->state = MV_BITMAP_CREATED;
    atlas->ref_count = 1;
    atlas->lock = services::core_lock_record(MV_LOCK_SHARED_BITMAP);
    // 3 is the value pack_mode_of_name returns for "NO_PADDING".
    atlas->pack_mode = 3;
    return atlas;
}

void free_atlas(Bitmap* atlas) {
    if (atlas == nullptr) return;
    std::free(atlas->pixels);
    std::free(atlas->name);
    std::free(atlas->source_path);
    std::free(atlas);
}

void free_sequence(Bitmap* bitmap) {
    if (bitmap == nullptr) return;
    free_frames(bitmap);
    free_atlas(bitmap->atlas);
    // Cleared so that a second call does not free the atlas again.
    bitmap->atlas = nullptr;
}

bool replace_frames(Bitmap* bitmap, int32_t count) {
    free_frames(bitmap);
    if (count <= 0) return true;
    bitmap->frames = static_cast<Bitmap*>(std::calloc(size_t(count), sizeof(Bitmap)));
    // On failure the old frames are already freed and frame_count is 0, so the bitmap holds no
    // frames rather than a dangling array.
    if (bitmap->frames == nullptr) return false;
    bitmap->frame_count = count;
    return true;
}

}  // namespace mirvo::image
