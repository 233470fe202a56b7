// Runs the core on the scripted host and calls a test's commands once, at the first
// frame's render, with the renderer ready; results are copied out as texts.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core_harness.h"
#include "scripted_renderer.h"

namespace mirvo::test {

using Answer = std::optional<std::string>;

inline Answer answer_of(const char* text) {
    return text != nullptr ? Answer(text) : std::nullopt;
}

struct CommandRun {
    CoreHarness harness;

    CommandRun() { harness.frames = 1; }

    Answer command(const char* name, const char* argument) {
        return answer_of(harness.mv()->ExtensionCommand(name, argument));
    }

    void run(const std::function<void()>& body, const std::string& command_line = "") {
        bool done = false;
        harness.on_render = [&](float) {
            if (done) return;
            done = true;
            body();
        };
        harness.run(command_line);
        ASSERT_TRUE(done) << "the game never rendered a frame";
    }

    ScriptedRenderer& renderer() { return scripted_renderer(); }
};

}  // namespace mirvo::test
