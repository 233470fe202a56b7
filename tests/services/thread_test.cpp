// Core threads: the flags rule, named log lines, the running count at shutdown and
// the main loop lock against a running frame.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "core_harness.h"
#include "runtime/lifecycle.h"
#include "services/threads.h"

namespace mirvo::test {
namespace {

using namespace std::chrono_literals;

TEST(CreateThread, NonZeroFlagsStartNothingAndWarn) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    static std::atomic<int> started{0};
    started = 0;
    void* handle = reinterpret_cast<void*>(1);
    harness.on_render = [&](float) {
        handle = harness.mv()->CreateThread("worker", [](void*) { ++started; }, nullptr, 1);
    };
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(started.load(), 0);
    ASSERT_EQ(harness.host.boxes().size(), 1u);
    EXPECT_EQ(harness.host.boxes()[0].text,
              "MV_CreateThread flags parm must be set to zero - reserved for future use.");
    EXPECT_EQ(harness.host.boxes()[0].title, "Test Game Warning");
}

TEST(CreateThread, LogLinesOfANamedThreadCarryItsName) {
    CoreHarness harness;
    harness.frames = 1;
    static std::promise<void> done;
    done = std::promise<void>();
    harness.on_init = [&] {
        void* handle = harness.mv()->CreateThread(
            "Loader",
            [](void* mv) {
                static_cast<MirvoInterface*>(mv)->Print("loading in the background");
                done.set_value();
            },
            harness.mv(), 0);
        EXPECT_NE(handle, nullptr);
        EXPECT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
        harness.mv()->Print("back on the main thread");
        return true;
    };
    ASSERT_EQ(harness.run(), 0);
    std::string text = harness.log_file_text();
    EXPECT_NE(text.find("] [Loader]> loading in the background\n"), std::string::npos) << text;
    EXPECT_NE(text.find("] back on the main thread\n"), std::string::npos) << text;
}

// A program thread that runs until the test releases it; started from init.
struct HeldThread {
    static inline std::atomic<bool> release{false};
    static inline std::atomic<bool> running{false};

    explicit HeldThread(CoreHarness& harness) {
        release = false;
        running = false;
        harness.on_init = [&harness] {
            harness.mv()->CreateThread(
                "Held",
                [](void*) {
                    running = true;
                    while (!release) std::this_thread::sleep_for(1ms);
                },
                nullptr, 0);
            while (!running) std::this_thread::sleep_for(1ms);
            return true;
        };
    }
    // Lets the thread end and waits until it has.
    static void finish() {
        release = true;
        while (services::running_thread_count() > 0) std::this_thread::sleep_for(1ms);
    }
};

TEST(CreateThread, ShutdownWaitsThreeSecondsForAThreadThatIgnoresQuit) {
    CoreHarness harness;
    harness.frames = 1;
    HeldThread held(harness);
    ASSERT_EQ(harness.run(), 0);
    HeldThread::finish();

    auto sleeps = harness.host.sleeps();
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), 50u), 60) << "60 polls of 50 ms";
    EXPECT_TRUE(harness.logged("Waiting for threads to exit... (1 threads)"));
    EXPECT_TRUE(harness.logged("Time out: 1 threads left running!"));
    EXPECT_TRUE(harness.exit_called) << "shutdown goes on after the time-out";
    // The thread may still run the program's code and hold its locks.
    EXPECT_TRUE(harness.logged("Keeping the program library loaded: 1 threads still run in it."));
    // And what it may still use: the resource tables and the back ends.
    EXPECT_TRUE(harness.logged("Keeping bitmaps, sounds, fonts and their libraries: 1 threads still run."));
    EXPECT_FALSE(harness.logged("Releasing sounds."));
    EXPECT_FALSE(harness.logged("Unloading ProgImp Library."));
    EXPECT_TRUE(runtime::threads_outlived_shutdown());
}

TEST(CreateThread, ShutdownStopsWaitingOnceThreadsFinish) {
    CoreHarness harness;
    harness.frames = 1;
    HeldThread held(harness);
    // The thread ends during the second poll of the shutdown wait.
    int polls = 0;
    harness.host.on_sleep([&](uint32_t ms) {
        if (ms == 50 && ++polls == 2) HeldThread::finish();
    });
    ASSERT_EQ(harness.run(), 0);
    EXPECT_EQ(polls, 2);
    EXPECT_FALSE(harness.logged("Time out: 1 threads left running!"));
}

TEST(MainLoopLock, WorkerBlocksWhileTheFrameRunsAndMainThreadPassesFreely) {
    CoreHarness harness;
    harness.frames = 2;
    static std::atomic<bool> worker_inside{false};
    static std::atomic<bool> worker_waiting{false};
    worker_inside = false;
    worker_waiting = false;
    bool inside_during_frame = true;
    harness.on_render = [&](float) {
        if (harness.frames_rendered != 0) return;
        // The main thread's own calls return at once inside its frame.
        harness.mv()->LockMainLoop();
        harness.mv()->UnlockMainLoop();
        harness.mv()->CreateThread(
            "Worker",
            [](void* mv) {
                auto* table = static_cast<MirvoInterface*>(mv);
                worker_waiting = true;
                table->LockMainLoop();
                worker_inside = true;
                table->UnlockMainLoop();
            },
            harness.mv(), 0);
        while (!worker_waiting) std::this_thread::sleep_for(1ms);
        // The worker stays blocked for as long as the frame runs.
        std::this_thread::sleep_for(30ms);
        inside_during_frame = worker_inside;
    };
    ASSERT_EQ(harness.run(), 0);
    // Shutdown's wait passes on virtual time; give the worker real time to finish.
    for (int i = 0; i < 5000 && services::running_thread_count() > 0; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(inside_during_frame);
    EXPECT_TRUE(worker_inside) << "the worker gets in once the frame has ended";
}

}  // namespace
}  // namespace mirvo::test
