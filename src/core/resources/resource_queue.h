// The resource queue: the work on the renderer that bitmaps (and fonts) need, done at
// once on the main thread, or recorded under core lock RESOURCE_QUEUE by any other
// thread and done by the frame between frames within 50 ms. Also the moves of a
// bitmap to and from the renderer and the freeing of its pixels.
#pragma once

#include <cstddef>

#include "mirvo/bitmap.h"
#include "mirvo/records.h"

namespace mirvo::resources {

// Renderer work may be done by this thread now: it is the main thread, or a
// renderer is bound that uploads from any thread.
bool upload_allowed_now();

// Uploads now (main thread); false when there are no pixels or the renderer refuses.
bool MVI_CallRendererToLoadBitmap(Bitmap* bitmap);
// Frees a texture now (main thread) and zeroes the hardware data.
void MVI_CallRendererToFreeBitmap(BitmapHardwareData* hw);
// Moves the bitmap's hardware data to the release list; the caller holds
// RESOURCE_QUEUE.
void MVI_QueueBitmapHardwareDataRelease(Bitmap* bitmap);

// Uploads now when allowed, else queues the bitmap once.
void RequestUpload(Bitmap* bitmap);
// Puts a render target in the upload list, to be created by the frame.
void queue_render_target(Bitmap* bitmap);
// Frees the renderer data now when allowed, else queues its release.
void DropHardwareData(Bitmap* bitmap);
// Frees the pixels the bitmap (or its atlas) owns.
void FreePixels(Bitmap* bitmap);

// The frame's step between frames: every queued release, then fonts and bitmaps one
// at a time until 50 ms have passed.
void ServiceResourceQueue();

// Whether the bitmap waits in the upload list; the caller holds RESOURCE_QUEUE.
bool queued_for_upload(const Bitmap* bitmap);

// The font manager's atlas upload, called for each queued font under its lock.
using FontUploader = void (*)(Font* font);
void set_font_uploader(FontUploader uploader);
// Queues the font once; false when it is already queued.
bool queue_font_upload(Font* font);
// Takes a font out of the queue (it is being freed).
void forget_font_upload(Font* font);

// Frees every queued release now and empties the lists (shutdown).
void release_resource_queue();
// Frees every queued release now, leaving the upload lists (the renderer is rebuilt).
void free_queued_releases();

struct QueueCounts {
    size_t releases, uploads, fonts;
};
QueueCounts resource_queue_counts();

}  // namespace mirvo::resources
