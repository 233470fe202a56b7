/* hello's download: when the game folder holds "download.url" (a line with an
   http:// or https:// URL of a picture, written by games/serve_download.sh), a thread of the
   game fetches it once with HttpRequest, then opens it as a file, which downloads
   it into the cache "user://cache" on the first run and reads the cache on later
   runs, and finally gets it as a bitmap by its URL, which hello draws in the top
   right corner once it is on the renderer. The results go to the log. Leaving the
   game cancels a request still waiting. */
#include <string.h>

#include "mirvo/mirvo.h"

static MirvoInterface* core;
static char url[512];
static int32_t cancel_word; /* 1: the request stops at its next check */
static int started;
static Bitmap* picture; /* set by the thread once GetBitmap returned */

static void download(void* argument) {
    HttpBuffer response;
    FileHandle* file;
    int32_t result;
    (void)argument;
    result = core->HttpRequest(MV_HTTP_REQUEST_GET, url, NULL, NULL, 0, &response, &cancel_word);
    core->Print("hello: HttpRequest '%s': %d, %d bytes received, %d announced", url, result,
                response.size, response.total);
    core->FreeHttpBuffer(&response);

    file = core->OpenFile(url, "r");
    if (file == NULL) {
        core->Print("hello: '%s' did not open", url);
        return;
    }
    core->Print("hello: '%s' opened as '%s', %d bytes", url, file->name, file->size);
    core->CloseFile(file);
    __atomic_store_n(&picture, core->GetBitmap(url), __ATOMIC_RELEASE);
}

/* Draws the downloaded picture, 120 units wide, in the canvas's top right corner. */
void hello_download_draw(MirvoInterface* mv) {
    Bitmap* shown = __atomic_load_n(&picture, __ATOMIC_ACQUIRE);
    if (shown == NULL || !shown->hw.loaded || shown->width <= 0) return;
    mv->SetColor(1.0f, 1.0f, 1.0f);
    mv->DrawBitmapRotated(shown, 570.0f, 50.0f, 0.0f, 120.0f / (float)shown->width);
}

/* Called on every update; starts the download once, when a URL is configured. */
void hello_download_update(MirvoInterface* mv) {
    FileHandle* file;
    int32_t length;
    if (started) return;
    started = 1;
    core = mv;
    file = mv->OpenFile("res://download.url", "r");
    if (file == NULL) return;
    length = mv->ReadFile(url, (int32_t)sizeof url - 1, file);
    mv->CloseFile(file);
    url[length > 0 ? length : 0] = '\0';
    while (length > 0 && (url[length - 1] == '\n' || url[length - 1] == '\r' || url[length - 1] == ' '))
        url[--length] = '\0';
    if (length > 0) mv->CreateThread("hello download", download, NULL, 0);
}

/* Called when the game ends: a request still waiting gives up. */
void hello_download_exit(void) {
    __atomic_store_n(&cancel_word, 1, __ATOMIC_RELEASE);
}
