// A core run on the scripted host with the scripted renderer: a 1280x1024 desktop,
// the resolutions 640x480 and 1280x720, a program of reference size 640x480 that
// starts at 640x480 windowed, in developer mode; the events it receives, and a body
// called at each frame's render.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core_harness.h"
#include "scripted_renderer.h"

namespace mirvo::test {

struct RenderRun {
    RenderRun() {
        renderer.install(harness);
        harness.host.set_screen_size({1280, 1024});
        harness.prog_xml = scripted_game_xml("reference_resolution=\"640x480\"",
                                             "resolutions=\"640x480,1280x720\"");
        harness.on_event = [this](const CoreEvent& event) -> int32_t {
            events.push_back(event);
            return 0;
        };
    }

    // Runs until `body` returns false (called with the frame number at each render);
    // returns the exit code.
    int run(const std::function<bool(int frame)>& body) {
        harness.frames = -1;
        harness.on_render = [this, body](float) {
            if (!body(harness.frames_rendered)) harness.mv()->Quit();
        };
        return harness.run();
    }

    // The events of one type, in order.
    std::vector<CoreEvent> events_of(int32_t type) const {
        std::vector<CoreEvent> found;
        for (const CoreEvent& event : events)
            if (event.type == type) found.push_back(event);
        return found;
    }

    bool boxed(const std::string& text) const {
        for (const auto& box : harness.host.boxes())
            if (box.text == text) return true;
        return false;
    }

    CoreHarness harness;
    ScriptedRenderer& renderer = scripted_renderer();
    std::vector<CoreEvent> events;
};

}  // namespace mirvo::test
