// A core run for console tests: a script of steps, one a frame, that type into the
// window and look at the console between frames (messages a step queues are
// handled before the next step runs).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "host/host.h"
#include "mirvo/keys.h"
#include "render_run.h"

namespace mirvo::test {

constexpr char kToggle[] = "\xA7";  // the default toggle key's character

struct ConsoleRun : RenderRun {
    explicit ConsoleRun(const std::string& developer_keys = "") {
        harness.prog_xml = scripted_game_xml("reference_resolution=\"640x480\"",
                                             "resolutions=\"640x480,1280x720\"", developer_keys);
    }

    void type(const std::string& text) {
        for (unsigned char c : text)
            harness.host.push_message(host::make_message(host::MessageKind::Char, c));
    }
    void key_down(int32_t code) {
        harness.host.push_message(host::make_message(host::MessageKind::KeyDown, code));
    }
    void key_up(int32_t code) {
        harness.host.push_message(host::make_message(host::MessageKind::KeyUp, code));
    }
    void key(int32_t code) {
        key_down(code);
        key_up(code);
    }
    void wheel(int32_t delta) {
        harness.host.push_message(host::make_message(host::MessageKind::Wheel, 0, 0, delta));
    }

    // Runs each step at one frame's render; the run ends after the last.
    void steps(const std::vector<std::function<void()>>& script) {
        run([&](int frame) {
            const auto index = static_cast<size_t>(frame);
            if (index < script.size()) script[index]();
            return index + 1 < script.size();
        });
    }

    static console::ConsoleState& console() { return console::console_state(); }

    // The characters the program received.
    std::string chars_received() const {
        std::string text;
        for (const CoreEvent& event : events_of(MV_EVENT_CHAR))
            text += static_cast<char>(event.arg.i & 0xFF);
        return text;
    }
    // The lines the program received as console commands (copied as they came).
    std::vector<std::string> commands;

    void record_commands() {
        harness.on_event = [this](const CoreEvent& event) -> int32_t {
            events.push_back(event);
            if (event.type == MV_EVENT_CONSOLE_COMMAND)
                commands.emplace_back(static_cast<const char*>(event.arg.p));
            return 0;
        };
    }
};

}  // namespace mirvo::test
