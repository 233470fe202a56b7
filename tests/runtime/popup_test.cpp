// Popups: developer mode only, once per text, boxes by level, deferral from other
// threads to the next frame, and Cancel ending the process.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "core_harness.h"

namespace mirvo::test {
namespace {

using host::BoxAnswer;
using host::BoxButtons;

// Raised in init, in either mode: the log has the text with its level; only
// developer mode shows a box.
TEST(Popup, ShownOnlyInDeveloperModeButAlwaysLogged) {
    for (bool developer : {false, true}) {
        CoreHarness harness;
        harness.boot.developer_mode = developer;
        harness.frames = 1;
        int32_t result = -1;
        harness.on_init = [&] {
            result = harness.mv()->Popup(MV_LEVEL_ERROR, "not for players");
            return true;
        };
        ASSERT_EQ(harness.run(), 0);
        // With no answer queued, a shown ERROR box gives 4, the same as an Ok answer in the level
        // table. With no box, the result is 0.
        EXPECT_EQ(result, developer ? 4 : 0);
        EXPECT_EQ(harness.host.boxes().size(), developer ? 1u : 0u);
        // The log line carries the level's prefix and then "[POPUP]" before the text.
        EXPECT_NE(harness.log_file_text().find("] ERROR: [POPUP] not for players\n"), std::string::npos)
            << "developer mode " << developer;
    }
}

// The text is compared after formatting. Two calls with the same result show one box, and both
// calls are logged.
TEST(Popup, SameTextShowsOneBoxAndIsStillLogged) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    std::vector<int32_t> results;
    harness.on_render = [&](float) {
        results.push_back(harness.mv()->Popup(MV_LEVEL_WARNING, "texture %s missing", "a.png"));
        results.push_back(harness.mv()->Popup(MV_LEVEL_WARNING, "texture %s missing", "a.png"));
    };
    ASSERT_EQ(harness.run(), 0);
    // The first call shows the box and returns 4. The repeat shows nothing and returns 1.
    EXPECT_EQ(results, (std::vector<int32_t>{4, 1}));
    ASSERT_EQ(harness.host.boxes().size(), 1u);
    auto texts = harness.log_texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "[POPUP] texture a.png missing"), 2);
}

// Each case gives a popup level, the answer queued for the host's box, and the title, buttons and
// return value expected.
struct BoxCase {
    LogLevel level;
    BoxAnswer answer;
    const char* title;
    BoxButtons buttons;
    int32_t result;
};

TEST(Popup, BoxTitleButtonsAndResultFollowTheLevel) {
    const BoxCase cases[] = {
        {MV_LEVEL_INFO, BoxAnswer::Ok, "Test Game", BoxButtons::Ok, 1},
        {MV_LEVEL_WARNING, BoxAnswer::Ok, "Test Game Warning", BoxButtons::OkCancel, 4},
        {MV_LEVEL_ERROR, BoxAnswer::Ok, "Test Game Error", BoxButtons::OkCancel, 4},
        {MV_LEVEL_SYSTEM, BoxAnswer::Yes, "Test Game Error", BoxButtons::YesNoCancel, 5},
        {MV_LEVEL_SYSTEM, BoxAnswer::No, "Test Game Error", BoxButtons::YesNoCancel, 6},
        {5, BoxAnswer::Ok, "Test Game", BoxButtons::Ok, 1},
    };
    for (const BoxCase& c : cases) {
        CoreHarness harness;
        harness.boot.developer_mode = true;
        harness.frames = 1;
        // The queued answer is what the host's next box returns.
        harness.host.queue_box_answer(c.answer);
        int32_t result = -1;
        // The popup is raised in render, after start-up, so the title uses the program's name
        // "Test Game".
        harness.on_render = [&](float) { result = harness.mv()->Popup(c.level, "message"); };
        ASSERT_EQ(harness.run(), 0);
        ASSERT_EQ(harness.host.boxes().size(), 1u);
        EXPECT_EQ(harness.host.boxes()[0].title, c.title) << "level " << c.level;
        EXPECT_EQ(harness.host.boxes()[0].buttons, c.buttons) << "level " << c.level;
        EXPECT_EQ(result, c.result) << "level " << c.level;
    }
}

// Raised before the log opens: recorded once it does.
TEST(Popup, BeforeInitialisationTheTitleIsMirvoAndTheTextIsLogged) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    // Clearing the id makes the core raise this warning popup itself during start-up. The box
    // still shows before the program's name is in use, so its title begins with "MIRVO".
    harness.configure = [](ProgramInterface& record) { record.id[0] = '\0'; };
    ASSERT_EQ(harness.run(), 0);
    ASSERT_EQ(harness.host.boxes().size(), 1u);
    EXPECT_EQ(harness.host.boxes()[0].title, "MIRVO Warning");
    EXPECT_EQ(harness.host.boxes()[0].text, "Program doesn't have parm id set: set value prog->id");
    // The text is logged once the log has opened.
    EXPECT_TRUE(harness.logged("[POPUP] Program doesn't have parm id set: set value prog->id"));
}

TEST(Popup, CancelEndsTheProcessWithMinusOne) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = -1;
    // The first box of the run answers Cancel.
    harness.host.queue_box_answer(BoxAnswer::Cancel);
    harness.on_render = [&](float) { harness.mv()->Popup(MV_LEVEL_ERROR, "fatal"); };
    // Cancel makes run() return -1 without the shutdown sequence, so exit is never called.
    EXPECT_EQ(harness.run(), -1);
    EXPECT_FALSE(harness.exit_called) << "no shutdown sequence";
}

TEST(Popup, FromAnotherThreadIsQueuedAndShownByTheNextFrame) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 3;
    int32_t worker_result = -1;
    size_t boxes_during_frame_1 = 99;
    harness.on_render = [&](float) {
        if (harness.frames_rendered == 0) {
            // The popup called on the worker returns at once and leaves the box to the main
            // thread.
            std::thread worker([&] { worker_result = harness.mv()->Popup(MV_LEVEL_WARNING, "from worker"); });
            // Joining first makes sure the worker's call has returned before the box list is
            // checked.
            worker.join();
            EXPECT_TRUE(harness.host.boxes().empty()) << "never shown on the worker";
        }
        // At frame 1 the box already exists, so it was shown at the end of frame 0.
        if (harness.frames_rendered == 1) boxes_during_frame_1 = harness.host.boxes().size();
    };
    ASSERT_EQ(harness.run(), 0);
    // The worker gets 4 even though its box had not been shown when the call returned.
    EXPECT_EQ(worker_result, 4);
    EXPECT_EQ(boxes_during_frame_1, 1u) << "shown at the end of the frame that was running";
    ASSERT_EQ(harness.host.boxes().size(), 1u);
    EXPECT_EQ(harness.host.boxes()[0].text, "from worker");
}

TEST(Popup, NonBlockingPopupsShowOnTheirOwnThread) {
    CoreHarness harness;
    harness.boot.developer_mode = true;
    harness.frames = 1;
    int32_t result = -1;
    harness.on_init = [&] {
        // The features text is set on the core state directly. has_features marks it as set.
        runtime::core().features = "NON_BLOCKING_POPUPS";
        runtime::core().has_features = true;
        return true;
    };
    harness.on_render = [&](float) {
        result = harness.mv()->Popup(MV_LEVEL_WARNING, "async");
        // The box is shown by the "Popup" thread while this frame goes on.
        for (int i = 0; i < 5000 && harness.host.boxes().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_EQ(harness.run(), 0);
    // A non-blocking popup returns 1 without waiting for an answer.
    EXPECT_EQ(result, 1);
    ASSERT_EQ(harness.host.boxes().size(), 1u);
    EXPECT_EQ(harness.host.boxes()[0].text, "async");
}

}  // namespace
}  // namespace mirvo::test
