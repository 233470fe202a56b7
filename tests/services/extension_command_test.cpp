// ExtensionCommand's offer to the back ends, on the scripted core with real back-end
// libraries: the renderer once it is ready, then each input back end with a null
// argument, in load order; the first answer is the result.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "back_end_file.h"
#include "core_harness.h"
#include "runtime/core_state.h"

namespace mirvo::test {
namespace {

namespace stdfs = std::filesystem;

// The recorded calls of the extension operations.
std::vector<std::string> commands(BackEnd& back_end) {
    // Matches on the substring, so both ExtensionCommand and InputExtensionCommand calls are kept.
    std::vector<std::string> lines;
    for (const std::string& line : back_end.calls())
        if (line.find("ExtensionCommand(") != std::string::npos) lines.push_back(line);
    return lines;
}

// Trace, second row: the ready renderer is asked but gives nothing, so the first input back end
// answers "input:Wave" and the second is never asked. Third row: a renderer that is not ready is
// skipped although it would answer. Last row: nobody answers, so all three are asked and the
// result is empty.
TEST(ExtensionCommand, IsOfferedToTheReadyRendererThenToEachInputBackEnd) {
    struct Case {
        bool renderer_ready;
        bool renderer_answers, first_input_answers, second_input_answers;
        std::optional<std::string> result;
        bool renderer_asked, first_input_asked, second_input_asked;
    };
    const Case cases[] = {
        {true, true, true, true, "rec:Wave", true, false, false},
        {true, false, true, true, "input:Wave", true, true, false},
        {false, true, true, false, "input:Wave", false, true, false},
        {false, true, false, true, "input:Wave", false, true, true},
        {true, false, false, false, std::nullopt, true, true, true},
    };
    for (const Case& c : cases) {
        CoreHarness harness;
        harness.host.allow_real_libraries(true);
        harness.frames = 1;
        harness.boot.renderer_library = "rec_renderer.dll";
        harness.boot.input_libraries[0] = "in_a.dll";
        // The configuration names one input library; the second joins the list before
        // the libraries are loaded.
        harness.on_event = [](const CoreEvent& event) {
            // The parameter-check event comes before loading, so the second input library is added
            // to the same boot list the loader reads.
            if (event.type == MV_EVENT_PARAMETER_CHECK)
                runtime::core().boot.input_libraries[1] = "in_b.dll";
            return 0;
        };
        // Both input back ends come from the same test_input library; only their files and their
        // configured answers differ.
        BackEnd renderer("rec_renderer", harness.folder / "res/core/rec_renderer.so");
        BackEnd first("test_input", harness.folder / "res/core/in_a.so");
        BackEnd second("test_input", harness.folder / "res/core/in_b.so");
        renderer.answer("ExtensionCommand", c.renderer_answers);
        first.answer("InputExtensionCommand", c.first_input_answers);
        second.answer("InputExtensionCommand", c.second_input_answers);

        std::optional<std::string> result;
        const char* unnamed = "not called";
        // Runs at init, before any frame, so renderer_ready is whatever the case sets and not what
        // the renderer reports.
        harness.on_init = [&] {
            harness.program()->renderer_ready = c.renderer_ready;
            const char* text = harness.mv()->ExtensionCommand("Wave", "hello");
            if (text != nullptr) result = text;
            // A null name gives null without reaching any back end: the recorded lines show only
            // the Wave call.
            unnamed = harness.mv()->ExtensionCommand(nullptr, "hello");
            return true;
        };
        harness.run();

        const std::string what = "ready " + std::to_string(c.renderer_ready) + ", answers " +
                                 std::to_string(c.renderer_answers) +
                                 std::to_string(c.first_input_answers) +
                                 std::to_string(c.second_input_answers);
        EXPECT_EQ(result, c.result) << what;
        EXPECT_EQ(unnamed, nullptr) << what;
        using Lines = std::vector<std::string>;
        // The renderer gets the argument, while each input back end is always given null, as the
        // expected lines show.
        EXPECT_EQ(commands(renderer),
                  c.renderer_asked ? Lines{"ExtensionCommand(Wave, hello)"} : Lines{})
            << what;
        EXPECT_EQ(commands(first),
                  c.first_input_asked ? Lines{"InputExtensionCommand(Wave, null)"} : Lines{})
            << what;
        EXPECT_EQ(commands(second),
                  c.second_input_asked ? Lines{"InputExtensionCommand(Wave, null)"} : Lines{})
            << what;
    }
}

// With no back ends configured the call gives null, and calling at init logs no availability
// warning.
TEST(ExtensionCommand, WithoutBackEndsNobodyAnswers) {
    CoreHarness harness;
    harness.frames = 1;
    const char* result = "not called";
    harness.on_init = [&] {
        result = harness.mv()->ExtensionCommand("Wave", nullptr);
        return true;
    };
    harness.run();
    EXPECT_EQ(result, nullptr);
    EXPECT_FALSE(harness.logged("mv->ExtensionCommand is not available yet"));
}

}  // namespace
}  // namespace mirvo::test
