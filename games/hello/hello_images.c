/* hello's pictures, all through GetBitmap: a gem with soft alpha (PNG), a sunset
   (JPEG), a small render target the gem is drawn into each frame, and a large
   panorama (2048x1024 JPEG) loaded by a worker thread started with CreateThread and
   drawn once it is ready. */
#include <math.h>
#include <stddef.h>

#include "hello_images.h"

static MirvoInterface* mv;
static Bitmap* gem;
static Bitmap* sunset;
static Bitmap* canvas; /* render target */
static Bitmap* panorama;
static int panorama_ready; /* set by the worker once GetBitmap returned */

static void load_panorama(void* argument) {
    (void)argument;
    Bitmap* loaded = mv->GetBitmap("data/panorama.jpg");
    __atomic_store_n(&panorama, loaded, __ATOMIC_RELEASE);
    __atomic_store_n(&panorama_ready, 1, __ATOMIC_RELEASE);
}

void hello_images_init(MirvoInterface* core) {
    mv = core;
    gem = mv->GetBitmap("data/gem"); /* no extension: ".png" is tried first */
    sunset = mv->GetBitmap("data/sunset.jpg");
    canvas = mv->CreateBitmap("hello canvas", 96, 64, 1);
    if (mv->CreateThread("panorama loader", load_panorama, NULL, 0) == NULL)
        mv->Log(MV_LEVEL_WARNING, "hello: no thread for the panorama");
}

void hello_images_wait(void) {
    while (!__atomic_load_n(&panorama_ready, __ATOMIC_ACQUIRE)) mv->Sleep(1);
}

void hello_images_prepare(float seconds) {
    if (canvas == NULL || !mv->PushRenderTarget(canvas)) return;
    mv->Clear(0x1a2a4au, 0, 0); /* opaque: the canvas covers what is behind it */
    mv->SetColor(0.55f, 0.75f, 1.0f);
    mv->DrawLine(2.0f, 2.0f, 93.0f, 2.0f);
    mv->DrawLine(2.0f, 61.0f, 93.0f, 61.0f);
    mv->SetColor(1.0f, 1.0f, 1.0f);
    if (gem != NULL) {
        mv->DrawBitmapRotated(gem, 30.0f, 32.0f, seconds * 1.5f, 0.5f);
        mv->DrawBitmapRotated(gem, 66.0f, 32.0f, -seconds * 1.5f, 0.4f);
    }
    mv->PopRenderTarget();
}

void hello_images_draw(float seconds) {
    Bitmap* wide = __atomic_load_n(&panorama, __ATOMIC_ACQUIRE);
    mv->SetColor(1.0f, 1.0f, 1.0f);
    /* the panorama along the lower half of the right panel, under the lights */
    if (wide != NULL && wide->hw.loaded) {
        mv->SetAlpha(0.8f);
        mv->DrawBitmapRotated(wide, 480.0f, 229.0f, 0.0f, 276.0f / (float)wide->width);
        mv->SetAlpha(1.0f);
    }
    /* the sunset in the left panel's corner, the canvas in the opposite one */
    if (sunset != NULL) mv->DrawBitmapRotated(sunset, 66.0f, 90.0f, 0.0f, 0.42f);
    if (canvas != NULL) mv->DrawBitmapRotated(canvas, 250.0f, 266.0f, 0.0f, 0.9f);
    /* the gem between the glass squares and the ship, bobbing */
    if (gem != NULL) mv->DrawBitmapRotated(gem, 340.0f, 392.0f + 6.0f * sinf(seconds * 2.0f), 0.0f, 0.45f);
}

void hello_images_exit(void) {
    /* The canvas was made here and is released here. The bitmaps got with GetBitmap
       hold one reference for the whole run, which the engine gives back at exit:
       releasing them as well would count one release too many. */
    if (canvas != NULL) mv->ReleaseBitmap(canvas);
    canvas = NULL;
}
