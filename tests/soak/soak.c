/* soak: a game that churns what games churn, for as many frames as its command line
   asks, and checks every 1,000 frames that nothing piles up. Each frame it may load,
   draw, hibernate and release bitmaps (on the main thread and on worker threads),
   create and drop render targets, play and release sounds, draw text that changes,
   write and read a file in the user folder, fetch a URL, re-initialise the renderer
   and start and end threads.

   Command line: "<frames> [flat] [<url>]". "flat" makes resident memory after the
   warm-up (the first tenth of the run, at least 1,000 frames) a condition: at the end
   it may be at most 2 % above its value then. <url> is fetched every 500 frames.
   The report goes to standard output, one line a check, and ends with
   "soak: passed" or "soak: FAILED ..." (the reason); the engine's own log has the same
   lines. Runs unpaced: frame_ms is 0. */
#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "mirvo/mirvo.h"

#define CHECK_EVERY 1000
#define FETCH_EVERY 500
#define REINIT_EVERY 1500
#define WORKER_EVERY 50

static ProgramInterface* prog;
static MirvoInterface* mv;
static long frames_wanted = 2000, frames_done;
static int flat_memory;
static char url[256];

static Font* font;
static Bitmap* gem; /* held for the whole run */
static int failed;

static volatile int workers_running; /* started and not yet ended */
static long workers_started;

static long base_fds = -1, base_search_paths = -1, base_threads, base_gem_references;
static long rss_start_kib, rss_warm_kib, rss_end_kib, rss_peak_kib;
static long warm_frame;
static long fetches, fetches_ok;

static void report(const char* format, const char* text, long a, long b, long c) {
    char line[512];
    snprintf(line, sizeof line, format, text, a, b, c);
    printf("soak: %s\n", line);
    fflush(stdout);
    mv->Print("soak: %s", line);
}

static void fail(const char* reason, long value, long expected) {
    failed = 1;
    report("FAILED %s: %ld, expected %ld (frame %ld)", reason, value, expected, frames_done);
}

/* Resident memory in KiB, from /proc/self/statm. */
static long resident_kib(void) {
    long size = 0, resident = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == NULL) return -1;
    if (fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = -1;
    fclose(statm);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

/* The process's thread count, from /proc/self/status. */
static long thread_count(void) {
    char line[128];
    long threads = -1;
    FILE* status = fopen("/proc/self/status", "r");
    if (status == NULL) return -1;
    while (fgets(line, sizeof line, status) != NULL) {
        if (strncmp(line, "Threads:", 8) == 0) threads = strtol(line + 8, NULL, 10);
    }
    fclose(status);
    return threads;
}

static long open_descriptors(void) {
    long count = 0;
    struct dirent* entry;
    DIR* folder = opendir("/proc/self/fd");
    if (folder == NULL) return -1;
    while ((entry = readdir(folder)) != NULL) {
        if (entry->d_name[0] != '.') ++count;
    }
    closedir(folder);
    return count - 1; /* the folder's own descriptor */
}

/* --- workers --------------------------------------------------------------------- */

/* Loads a bitmap of its own, a sound and a file, and lets them go again. */
static void worker(void* argument) {
    char name[64];
    long index = (long)(intptr_t)argument;
    Bitmap* bitmap = mv->LoadBitmap("data/gem.png", MV_CACHE_PIXELS | MV_CACHE_RENDERER);
    Sound* sound = mv->LoadSound("sounds/click");
    FileHandle* file;
    snprintf(name, sizeof name, "user://soak/worker%ld.txt", index % 4);
    file = mv->OpenFile(name, "w");
    if (file != NULL) {
        mv->WriteFile(name, (int32_t)strlen(name), file);
        mv->CloseFile(file);
    }
    if (bitmap != NULL) mv->ReleaseBitmap(bitmap);
    if (sound != NULL) mv->ReleaseSound(sound);
    __atomic_fetch_sub(&workers_running, 1, __ATOMIC_ACQ_REL);
}

static void fetch(void* argument) {
    HttpBuffer response;
    int32_t cancel = 0;
    int32_t result;
    (void)argument;
    mv->InitHttpBuffer(&response, 0);
    result = mv->HttpRequest(MV_HTTP_REQUEST_GET, url, NULL, NULL, 0, &response, &cancel);
    if (result == MV_HTTP_OK && response.size > 0) __atomic_fetch_add(&fetches_ok, 1, __ATOMIC_RELAXED);
    mv->FreeHttpBuffer(&response);
    __atomic_fetch_sub(&workers_running, 1, __ATOMIC_ACQ_REL);
}

static void start_thread(const char* name, ThreadRoutine routine, long index) {
    __atomic_fetch_add(&workers_running, 1, __ATOMIC_ACQ_REL);
    ++workers_started;
    if (mv->CreateThread(name, routine, (void*)(intptr_t)index, 0) == NULL) {
        __atomic_fetch_sub(&workers_running, 1, __ATOMIC_ACQ_REL);
        fail("a thread did not start", 0, 1);
    }
}

/* Every thread of the game has ended; each waits on the main loop only briefly. */
static void wait_for_workers(void) {
    int tries;
    for (tries = 0; tries < 20000 && __atomic_load_n(&workers_running, __ATOMIC_ACQUIRE) > 0; ++tries)
        mv->Sleep(1);
}

/* --- the churn ------------------------------------------------------------------ */

static void churn_files(long frame) {
    char text[64], back[64];
    int32_t length, read;
    FileHandle* file = mv->OpenFile("user://soak/state.txt", "w");
    if (file == NULL) {
        fail("user://soak/state.txt did not open for writing", 0, 1);
        return;
    }
    length = (int32_t)snprintf(text, sizeof text, "frame %ld", frame);
    mv->WriteFile(text, length, file);
    mv->CloseFile(file);
    file = mv->OpenFile("user://soak/state.txt", "r");
    if (file == NULL) {
        fail("user://soak/state.txt did not open for reading", 0, 1);
        return;
    }
    read = mv->ReadFile(back, (int32_t)sizeof back, file);
    mv->CloseFile(file);
    if (read != length || memcmp(back, text, (size_t)length) != 0) fail("file read back", read, length);
}

static void churn_render_target(long frame) {
    Bitmap* target = mv->CreateBitmap(NULL, 32 + (int32_t)(frame % 7) * 8, 32, MV_BITMAP_KIND_RENDER_TARGET);
    if (target == NULL) {
        fail("a render target was not created", 0, 1);
        return;
    }
    if (mv->PushRenderTarget(target)) {
        mv->Clear(0xFF204060u, 0, 0);
        mv->SetColor(1.0f, 1.0f, 1.0f);
        mv->DrawBitmap(gem, 0.0f, 0.0f);
        mv->PopRenderTarget();
    }
    mv->DrawBitmap(target, 100.0f, 100.0f);
    mv->ReleaseBitmap(target);
}

static void churn_bitmaps(long frame) {
    /* Another reference to the held bitmap, given back at once. */
    Bitmap* loaded = mv->LoadBitmap("data/gem.png", MV_CACHE_PIXELS | MV_CACHE_RENDERER);
    if (loaded == NULL) {
        fail("data/gem.png did not load", 0, 1);
        return;
    }
    mv->DrawBitmapRotated(loaded, 160.0f, 120.0f, (float)(frame % 360) * 0.0174533f, 0.5f);
    mv->ReleaseBitmap(loaded);
    if (frame % 7 == 0) {
        /* The only reference to another bitmap: released, it hibernates, and the
           next load wakes it. */
        Bitmap* other = mv->LoadBitmap("data/other.png", MV_CACHE_PIXELS | MV_CACHE_RENDERER);
        if (other == NULL) {
            fail("data/other.png did not load", 0, 1);
            return;
        }
        mv->DrawBitmap(other, 40.0f, 40.0f);
        mv->ReleaseBitmap(other);
    }
    mv->DrawBitmap(gem, 10.0f, 10.0f);
}

static void churn_sound(void) {
    Sound* sound = mv->LoadSound("sounds/click");
    if (sound == NULL) {
        fail("sounds/click did not load", 0, 1);
        return;
    }
    mv->PlaySound(sound, 0, 0, 0);
    mv->ReleaseSound(sound);
}

static void reinitialise_renderer(long frame) {
    ParameterBlock parameters = prog->parameters;
    parameters.width = (frame / REINIT_EVERY) % 2 ? 336 : 320;
    parameters.height = 240;
    mv->SetVideoMode(parameters);
}

/* --- checks --------------------------------------------------------------------- */

static void check(void) {
    long rss, fds, threads, search_paths, gem_references;
    int tries;
    wait_for_workers();
    rss = resident_kib();
    fds = open_descriptors();
    /* A thread whose routine has returned may still be winding down for a moment. */
    threads = thread_count();
    for (tries = 0; tries < 2000 && (base_fds < 0 ? tries < 100 : threads > base_threads); ++tries) {
        long now;
        mv->Sleep(1);
        now = thread_count();
        if (now < threads) threads = now;
    }
    search_paths = mv->GetSearchPathCount();
    gem_references = gem->ref_count;
    if (__atomic_load_n(&workers_running, __ATOMIC_ACQUIRE) != 0)
        fail("game threads still running", workers_running, 0);
    if (base_fds < 0) {
        base_fds = fds;
        base_search_paths = search_paths;
        base_threads = threads;
        base_gem_references = gem_references;
    }
    /* The engine may hold a few descriptors of its own lazily (a log, a socket pool);
       what must not happen is one more each thousand frames. */
    if (fds > base_fds + 4) fail("open descriptors grew", fds, base_fds);
    if (threads > base_threads) fail("threads grew", threads, base_threads);
    /* The bitmaps loaded and released on the way hold no reference to the shared one. */
    if (gem_references != base_gem_references) fail("references of data/gem.png", gem_references, base_gem_references);
    if (search_paths != base_search_paths) fail("search paths changed", search_paths, base_search_paths);
    if (rss > rss_peak_kib) rss_peak_kib = rss;
    if (frames_done == warm_frame) rss_warm_kib = rss;
    rss_end_kib = rss;
    {
        char text[96];
        snprintf(text, sizeof text, "frame %ld rss", frames_done);
        report("%s %ld KiB, %ld descriptors, %ld threads", text, rss, fds, threads);
    }
}

static void finish(void) {
    char text[128];
    snprintf(text, sizeof text, "memory start %ld KiB, after warm-up (frame %ld)", rss_start_kib, warm_frame);
    report("%s %ld KiB, end %ld KiB", text, rss_warm_kib, rss_end_kib, 0);
    report("%s %ld of %ld fetches answered 200, peak %ld KiB", "http:", fetches_ok, fetches, rss_peak_kib);
    if (flat_memory && rss_warm_kib > 0 && rss_end_kib * 100 > rss_warm_kib * 102)
        fail("memory after warm-up grew more than 2 % (KiB)", rss_end_kib, rss_warm_kib);
    if (failed)
        report("%s", "FAILED", 0, 0, 0);
    else
        report("%s after %ld frames", "passed", frames_done, 0, 0);
}

/* --- the program ---------------------------------------------------------------- */

static void read_command_line(const char* line) {
    char copy[512];
    char* word;
    if (line == NULL) return;
    snprintf(copy, sizeof copy, "%s", line);
    for (word = strtok(copy, " \t"); word != NULL; word = strtok(NULL, " \t")) {
        if (strcmp(word, "flat") == 0)
            flat_memory = 1;
        else if (strncmp(word, "http://", 7) == 0)
            snprintf(url, sizeof url, "%s", word);
        else
            frames_wanted = strtol(word, NULL, 10);
    }
    if (frames_wanted < CHECK_EVERY) frames_wanted = CHECK_EVERY;
    warm_frame = frames_wanted / 10 / CHECK_EVERY * CHECK_EVERY;
    if (warm_frame < CHECK_EVERY) warm_frame = CHECK_EVERY;
}

static bool8 soak_init(void) {
    mv = prog->core;
    read_command_line(prog->command_line);
    prog->frame_ms = 0;
    rss_start_kib = resident_kib();
    mv->CreateDir("user://soak");
    font = mv->LoadFont("data/soak.mft");
    gem = mv->GetBitmap("data/gem.png");
    if (font == NULL || gem == NULL) {
        printf("soak: FAILED the font or data/gem.png did not load\n");
        return 0;
    }
    return 1;
}

/* Called from render, which runs every frame: update is skipped on frames in which
   no time passed, and an unpaced run has many. */
static void churn_frame(long frame) {
    churn_files(frame);
    if (frame % WORKER_EVERY == 0) {
        start_thread("soak worker", worker, frame / WORKER_EVERY);
    }
    if (url[0] != '\0' && frame % FETCH_EVERY == 0) {
        ++fetches;
        start_thread("soak fetch", fetch, 0);
    }
    if (frame % REINIT_EVERY == 0) reinitialise_renderer(frame);
}

static void soak_render(float seconds) {
    const long frame = ++frames_done;
    (void)seconds;
    churn_frame(frame);
    if (!prog->renderer_ready) return;
    mv->Clear(0xFF101820u, 0, 0);
    churn_bitmaps(frame);
    churn_render_target(frame);
    if (frame % 3 == 0) churn_sound();
    mv->SetColor(1.0f, 1.0f, 1.0f);
    mv->DrawText(font, 8.0f, 200.0f, "frame %ld of %ld", frame, frames_wanted);
    if (frame % CHECK_EVERY == 0 || frame >= frames_wanted) check();
    if (frame >= frames_wanted || failed) mv->Quit();
}

static void soak_exit(void) {
    wait_for_workers();
    /* gem came from GetBitmap: that reference is the engine's to drop. */
    if (font != NULL) mv->ReleaseFont(font);
    finish();
}

MV_EXPORT bool8 MV_GetProgramInterface(ProgramInterface* record, int32_t api_version) {
    prog = record;
    record->api_version = api_version;
    strcpy(record->title, "Soak");
    strcpy(record->id, "mirvo.soak");
    strcpy(record->version, "1.0");
    strcpy(record->developer_name, "Mirvo Tests");
    record->width = 320;
    record->height = 240;
    record->windowed = 1;
    record->reference_counting = 1; /* bitmaps and sounds hibernate at no reference */
    record->no_sound = 1; /* the null sound back end: sounds load and play silently */
    record->init = soak_init;
    record->render = soak_render;
    record->exit = soak_exit;
    return 1;
}
