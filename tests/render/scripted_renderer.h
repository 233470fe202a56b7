// An in-process renderer for the core harness whose answers a test scripts one call
// at a time: Init and Reset take theirs from queues (and succeed once a queue is
// empty), IsResolutionSupported asks a predicate. Every call is recorded as a line.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core_harness.h"

namespace mirvo::test {

struct ScriptedRenderer {
    std::deque<bool> init_answers;
    std::deque<bool> reset_answers;
    std::function<bool(int32_t width, int32_t height)> supports = [](int32_t, int32_t) {
        return true;
    };
    std::vector<std::string> calls;
    // The contents of the last index buffer made with 384 entries, as unlocked.
    std::vector<uint16_t> quad_indices;
    int32_t live_buffers = 0;

    // Makes this the renderer the harness's game names ("ri_test.dll").
    void install(CoreHarness& harness);
    // The recorded calls that start with `prefix`.
    std::vector<std::string> calls_starting(const std::string& prefix) const;
};

// The renderer the running core talks to (one at a time).
ScriptedRenderer& scripted_renderer();

// A prog.xml whose variant for this platform names the scripted renderer, in
// developer mode with the log on; the keys are added to the application, variant
// and developer nodes.
std::string scripted_game_xml(const std::string& application_keys, const std::string& variant_keys,
                              const std::string& developer_keys = "");

}  // namespace mirvo::test
