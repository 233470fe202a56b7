// The resource queue with real worker threads: uploads asked for off the main thread
// are done once by the frame, releases from workers are queued and done there, a
// bitmap released before its upload never reaches the renderer, and the frame's
// upload budget of 50 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "bitmap_run.h"
#include "runtime/core_state.h"

namespace mirvo::test {
namespace {

// Four workers ask for the same bitmap at once, while the frame callback keeps the run going until
// all of them have a pointer. It then runs three more frames and records whether the bitmap ever
// became drawable.
TEST(ResourceQueue, ABitmapAskedForByFourThreadsIsUploadedOnceByTheFrame) {
    BitmapRun run;
    write_png(run.res() / "big.png", 256, 128);
    std::vector<std::thread> workers;
    std::atomic<int> ready{0}, done{0};
    Bitmap* got[4] = {};
    bool drawable = false;
    int frames_after = 0;
    run.run([&](int frame) {
        if (frame == 0) {
            for (int i = 0; i < 4; ++i)
                workers.emplace_back([&, i] {
                    // Each worker announces itself and then spins until all four have arrived, so
                    // the four GetBitmap calls start together rather than one after another.
                    ++ready;
                    while (ready.load() < 4) std::this_thread::yield();
                    got[i] = run.mv()->GetBitmap("big");
                    ++done;
                });
            return true;
        }
        // Until every worker has its pointer, the frame yields and carries on. The bound of a
        // million frames ends the run if a worker never finishes.
        if (done.load() < 4) {
            std::this_thread::yield();
            return frame < 1000000;
        }
        // got[0] is only read once done has reached 4. The three frames that follow give the
        // frame's queue service its turn, and drawable stays true once hw.loaded has been seen
        // set.
        const Bitmap* bitmap = got[0];
        if (bitmap->hw.loaded) drawable = true;
        return ++frames_after < 3;
    });
    // If the run stopped at the frame bound with workers still busy, this join waits for them
    // before their results are checked.
    for (auto& worker : workers) worker.join();
    for (Bitmap* bitmap : got) EXPECT_EQ(bitmap, got[0]);
    EXPECT_TRUE(drawable);
    EXPECT_EQ(run.renderer.uploads, 1);
    EXPECT_EQ(run.renderer.bad_frees, 0);
    EXPECT_TRUE(run.renderer.live_textures.empty()) << "released at shutdown";
    // The counts are read after the run has shut down, so both the upload and the release lists
    // must have been emptied by then.
    const auto counts = resources::resource_queue_counts();
    EXPECT_EQ(counts.uploads + counts.releases, 0u);
}

TEST(ResourceQueue, ABitmapReleasedBeforeItsUploadNeverReachesTheRenderer) {
    BitmapRun run;
    write_png(run.res() / "brief.png", 8, 8);
    Bitmap* bitmap = nullptr;
    size_t queued_between = 0;
    run.run([&](int frame) {
        if (frame == 0) {
            // The worker is joined inside frame 0, so the get and the release both happen before
            // any later frame can service the queue.
            std::thread([&] {
                bitmap = run.mv()->GetBitmap("brief");
                // This count is read between the get and the release. Exactly one waiting upload
                // shows that the get from a worker queued it instead of uploading there.
                queued_between = resources::resource_queue_counts().uploads;
                run.mv()->ReleaseBitmap(bitmap);
            }).join();
            return true;
        }
        return frame < 3;
    });
    EXPECT_EQ(queued_between, 1u);
    EXPECT_TRUE(run.harness.logged("Bitmap 'brief' still in hardware upload queue. Removing it."));
    EXPECT_EQ(run.renderer.uploads, 0);
    EXPECT_EQ(bitmap->pixels, nullptr);
}

TEST(ResourceQueue, AReleaseFromAWorkerAfterARebuildFreesTheNewTexture) {
    BitmapRun run;
    // The renderer's first Reset answers false, so the video-mode change in frame 0 rebuilds the
    // device and the bitmap gets a new renderer_data.
    run.renderer.reset_answers = {false};
    write_png(run.res() / "kept.png", 4, 4);
    Bitmap* bitmap = nullptr;
    void* before = nullptr;
    void* rebuilt = nullptr;
    size_t queued = 0;
    run.run([&](int frame) {
        if (frame == 0) {
            bitmap = run.mv()->GetBitmap("kept");
            before = bitmap->hw.renderer_data;
            ParameterBlock block = run.harness.program()->parameters;
            block.windowed = 0;
            run.mv()->SetVideoMode(block);
            return true;
        }
        if (frame == 1) {
            rebuilt = bitmap->hw.renderer_data;
            // The release comes from a worker that is joined at once. The count read next shows it
            // still waiting, to be carried out by the frame on the rebuilt texture.
            std::thread([&] { run.mv()->ReleaseBitmap(bitmap); }).join();
            queued = resources::resource_queue_counts().releases;
            return true;
        }
        expect_table_consistent(run.renderer, "after the queued release");
        return frame < 2;
    });
    EXPECT_NE(before, nullptr);
    EXPECT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, before);
    EXPECT_EQ(queued, 1u);
    // Two uploads are counted, the first load and the one after the rebuild, and the two frees
    // cover both textures with no free of an unknown one.
    EXPECT_EQ(run.renderer.uploads, 2);
    EXPECT_EQ(run.renderer.frees, 2);
    EXPECT_EQ(run.renderer.bad_frees, 0);
    EXPECT_TRUE(run.harness.logged("Freeing bitmap hardware data 4x4."));
}

TEST(ResourceQueue, AReleaseQueuedBeforeARebuildIsSettledOnTheOldDevice) {
    BitmapRun run;
    run.renderer.reset_answers = {false};  // the device is rebuilt
    write_png(run.res() / "gone.png", 4, 4);
    write_png(run.res() / "kept.png", 2, 2);
    Bitmap *gone = nullptr, *kept = nullptr;
    size_t queued = 0;
    bool kept_drawable = false;
    run.run([&](int frame) {
        if (frame == 0) {
            gone = run.mv()->GetBitmap("gone");
            kept = run.mv()->GetBitmap("kept");
            // Inside the worker, the extra load and the two releases bring gone down to
            // hibernation. Because this is not the main thread, freeing its texture is queued.
            std::thread([&] {
                run.mv()->LoadBitmap("gone", 4);
                run.mv()->ReleaseBitmap(gone);
                run.mv()->ReleaseBitmap(gone);  // hibernated from the worker: its release is queued
            }).join();
            queued = resources::resource_queue_counts().releases;
            // The video mode changes in the same frame while that release is still queued, so the
            // queue must be settled before the old device shuts down.
            ParameterBlock block = run.harness.program()->parameters;
            block.windowed = 0;
            run.mv()->SetVideoMode(block);
            return true;
        }
        kept_drawable = kept->hw.loaded != 0;
        return frame < 2;
    });
    EXPECT_EQ(queued, 1u);
    EXPECT_TRUE(kept_drawable);
    EXPECT_EQ(gone->hw.loaded, 0);
    // The queued texture is freed before the old device shuts down.
    const auto& calls = run.renderer.calls;
    // The recorded renderer calls are searched up to the first Shutdown(), and the 4x4 free has to
    // be among them.
    const auto shutdown = std::find(calls.begin(), calls.end(), "Shutdown()");
    ASSERT_NE(shutdown, calls.end());
    EXPECT_NE(std::find(calls.begin(), shutdown, "FreeBitmapData(4x4)"), shutdown);
}

TEST(ResourceQueue, FontsThatUseTheWholeBudgetStillLeaveOneBitmapItsTurn) {
    BitmapRun run;
    write_png(run.res() / "waiting.png", 2, 2);
    // The uploader passed below is a captureless lambda, so it reaches this run through a static
    // pointer instead of a capture.
    static BitmapRun* current = nullptr;
    current = &run;
    Font fonts[2] = {};
    bool uploaded_in_first_service = false;
    run.run([&](int frame) {
        if (frame == 0) {
            // Each font upload moves the host clock 60 ms on, so the first font alone uses more
            // than the 50 ms budget.
            resources::set_font_uploader([](Font*) { current->harness.host.set_time_ms(current->harness.host.now_ms() + 60); });
            for (Font& font : fonts) resources::queue_font_upload(&font);
            std::thread([&] { run.mv()->GetBitmap("waiting"); }).join();
            return true;
        }
        // Frame 1 is the first frame after the requests. The bitmap must already be uploaded there
        // even though the fonts used up the time, and returning false ends the run.
        uploaded_in_first_service = run.renderer.uploads == 1;
        return false;
    });
    EXPECT_TRUE(uploaded_in_first_service);
}

TEST(ResourceQueue, TheFrameUploadsUntilFiftyMillisecondsHavePassed) {
    BitmapRun run;
    for (int i = 0; i < 12; ++i) write_png(run.res() / ("q" + std::to_string(i) + ".png"), 2, 2);
    // Each renderer upload advances the host clock by 20 ms, so the time a frame spends depends
    // only on how many uploads it makes.
    run.renderer.on_upload = [&] { run.harness.host.set_time_ms(run.harness.host.now_ms() + 20); };
    std::vector<int> uploads_per_frame;
    run.run([&](int frame) {
        if (frame == 0) {
            std::thread([&] {
                for (int i = 0; i < 12; ++i) run.mv()->GetBitmap(("q" + std::to_string(i)).c_str());
            }).join();
            return true;
        }
        // uploads is a running total, so the entries read 3, 6, 9, 12 for frames 1 to 4, counting
        // from 0 at the first upload.
        uploads_per_frame.push_back(run.renderer.uploads);
        return frame < 5;
    });
    // 20 ms an upload: the third passes 50 ms, so three a frame.
    ASSERT_GE(uploads_per_frame.size(), 4u);
    EXPECT_EQ(uploads_per_frame[0], 3);
    EXPECT_EQ(uploads_per_frame[1], 6);
    // Twelve bitmaps at three a frame are all uploaded by the fourth service, and index 2 would
    // hold 9.
    EXPECT_EQ(uploads_per_frame[3], 12);
}

}  // namespace
}  // namespace mirvo::test
