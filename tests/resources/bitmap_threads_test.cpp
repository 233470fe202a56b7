// The bitmap manager with worker threads: a release racing a load of the same
// bitmap, and a worker's long decode that must not hold up the main thread's lookups
// and frames (also under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "bitmap_run.h"
#include "image/image_loaders.h"
#include "mirvo/core_locks.h"
#include "services/core_locks.h"
#include "services/named_mutexes.h"

namespace mirvo::test {
namespace {

// Whether a bitmap the caller holds a reference to is usable: its mode keeps the
// renderer copy, and it has one or has the pixels waiting for the frame's upload.
bool usable(Bitmap* bitmap) {
    services::LockMutex(bitmap->lock);
    const bool result = (bitmap->cache_mode & MV_CACHE_RENDERER) && (bitmap->hw.loaded || bitmap->pixels != nullptr);
    services::UnlockMutex(bitmap->lock);
    return result;
}

TEST(BitmapThreads, AHibernationDecidedBeforeALoadTakesTheBitmapBackIsDropped) {
    BitmapRun run;
    write_png(run.res() / "pic.png", 2, 2);
    bool held_usable = false;
    int16_t count = -1;
    run.run([&](int) {
        Bitmap* bitmap = run.mv()->LoadBitmap("pic", 4);
        // The worker's release takes the count to 0 and then waits for the bitmap's
        // lock, which this thread holds, to hibernate it; meanwhile this thread
        // takes the bitmap back.
        services::LockMutex(bitmap->lock);
        std::thread worker([&] { run.mv()->ReleaseBitmap(bitmap); });
        for (;;) {
            services::enter_core_lock(MV_LOCK_GET_BITMAP);
            const bool released = bitmap->ref_count == 0;
            services::leave_core_lock(MV_LOCK_GET_BITMAP);
            if (released) break;
            std::this_thread::yield();
        }
        run.mv()->LoadBitmap("pic", 4);
        services::UnlockMutex(bitmap->lock);
        worker.join();
        held_usable = usable(bitmap);
        count = bitmap->ref_count;
        run.mv()->ReleaseBitmap(bitmap);
        return false;
    });
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(held_usable) << "hibernated while referenced";
}

TEST(BitmapThreads, ReleasesRacingLoadsLeaveEveryHeldBitmapUsable) {
    BitmapRun run;
    write_png(run.res() / "pic.png", 2, 2);
    constexpr int kRounds = 500;
    int unusable = 0;
    run.run([&](int) {
        // Each round both threads start together: the worker loads and releases the
        // bitmap while the main thread loads it, then the main thread looks at what
        // it holds once the worker is done, and releases it.
        std::atomic<int> started{0}, finished{0};
        std::thread worker([&] {
            for (int round = 1; round <= kRounds; ++round) {
                while (started.load() < round) std::this_thread::yield();
                run.mv()->ReleaseBitmap(run.mv()->LoadBitmap("pic", 4));
                finished = round;
            }
        });
        for (int round = 1; round <= kRounds; ++round) {
            started = round;
            Bitmap* bitmap = run.mv()->LoadBitmap("pic", 4);
            while (finished.load() < round) std::this_thread::yield();
            unusable += !usable(bitmap);
            run.mv()->ReleaseBitmap(bitmap);
        }
        worker.join();
        return false;
    });
    EXPECT_EQ(unusable, 0);
}

// A decoder that stops in "slow.png" until the test lets it go (or 3 s have passed,
// which a test that works never waits for).
struct Latch {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false, open = false, timed_out = false;
};
Latch* g_latch = nullptr;

bool8 latched_decoder(Bitmap* bitmap, const char* path) {
    if (std::strstr(path, "slow") != nullptr) {
        std::unique_lock<std::mutex> lock(g_latch->mutex);
        g_latch->entered = true;
        g_latch->changed.notify_all();
        if (!g_latch->changed.wait_for(lock, std::chrono::seconds(3), [] { return g_latch->open; }))
            g_latch->timed_out = true;
    }
    return image::LoadImage(bitmap, path);
}

TEST(BitmapThreads, AWorkersDecodeHoldsUpNeitherLookupsNorFrames) {
    BitmapRun run;
    write_png(run.res() / "small.png", 2, 2);
    write_png(run.res() / "other.png", 2, 2);
    write_png(run.res() / "slow.png", 4, 4);
    Latch latch;
    g_latch = &latch;
    std::thread worker;
    Bitmap* slow = nullptr;
    int frames_while_held = 0, lookups_while_held = 0;
    bool slow_drawable = false;
    run.run([&](int frame) {
        if (frame == 0) {
            run.mv()->GetBitmap("small");
            resources::set_image_decoder(&latched_decoder);
            worker = std::thread([&] { slow = run.mv()->GetBitmap("slow"); });
            std::unique_lock<std::mutex> lock(latch.mutex);
            latch.changed.wait(lock, [&] { return latch.entered; });
            return true;
        }
        if (frame <= 4) {
            // Already loaded, and loaded now on this thread: neither waits for the worker.
            lookups_while_held += run.mv()->GetBitmap("small")->hw.loaded != 0;
            lookups_while_held += run.mv()->GetBitmap("other")->hw.loaded != 0;
            std::lock_guard<std::mutex> lock(latch.mutex);
            frames_while_held += !latch.open && !latch.timed_out;
            if (frame == 4) {
                latch.open = true;
                latch.changed.notify_all();
            }
            return true;
        }
        if (frame == 5) worker.join();
        slow_drawable = slow->hw.loaded != 0;
        return frame < 7;
    });
    resources::set_image_decoder(nullptr);
    if (worker.joinable()) worker.join();
    EXPECT_FALSE(latch.timed_out) << "the main thread waited for the worker's decode";
    EXPECT_EQ(frames_while_held, 4);
    EXPECT_EQ(lookups_while_held, 8);
    EXPECT_TRUE(slow_drawable) << "uploaded by the frame once decoded";
}

}  // namespace
}  // namespace mirvo::test
