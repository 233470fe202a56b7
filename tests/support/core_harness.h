// Runs the whole core on the scripted host with an in-process program library
// whose callbacks a test sets, in a temporary folder of its own.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/scripted/scripted_host.h"
#include "mirvo/mirvo.h"
#include "runtime/core_state.h"
#include "runtime/log.h"

namespace mirvo::test {

class CoreHarness {
public:
    CoreHarness();
    ~CoreHarness();
    CoreHarness(const CoreHarness&) = delete;
    CoreHarness& operator=(const CoreHarness&) = delete;

    // Runs the core's entry point; returns the exit code, also when the core ended
    // the process early.
    int run(const std::string& command_line = "");

    // The program's callbacks; unset ones are left null in the record, except that
    // init defaults to succeeding and render quits after `frames` frames when set.
    std::function<void(ProgramInterface&)> configure;  // after the defaults are filled
    std::function<bool()> on_init;
    std::function<void(float)> on_update;
    std::function<void(float)> on_render;
    std::function<void()> on_exit;
    std::function<int32_t(const CoreEvent&)> on_event;
    bool with_event_callback = true;
    int frames = 3;  // the program quits after this many renders; -1: never
    int frames_rendered = 0;
    int updates = 0;
    bool exit_called = false;

    // The built-in renderer: the scripted renderer (scripted_renderer.h) with no
    // script, which succeeds at everything, records its calls and draws nothing,
    // found under the core's default renderer name "ri_d3d8.dll" (the host reports
    // DirectX 8.1) unless the game folder holds a library of that name.
    // Off: no renderer unless the test provides one, so initialisation fails.
    bool builtin_renderer = true;

    // The program library's exports; empty: the usual MV_GetProgramInterface.
    // With program_present false no "prog.dll" exists at all.
    std::map<std::string, void*> program_exports;
    bool program_present = true;

    host::ScriptedHost host;
    // The game's configuration: with `prog_xml` empty, "res/prog.xml" is written from
    // `boot` (a DEVELOPER node and a LINUX/LARGE variant naming its libraries);
    // otherwise `prog_xml` is written as it stands.
    runtime::BootSettings boot;
    std::string prog_xml;
    bool write_prog_xml = true;
    std::filesystem::path folder;  // temporary root: res/ and data/ below it

    ProgramInterface* program() const;
    MirvoInterface* mv() const;

    // The log as written to the file; the text of each of its lines (after the
    // line number, time and thread name); whether a line's text is exactly `text`.
    std::string log_file_text() const;
    std::vector<std::string> log_texts() const;
    bool logged(const std::string& text) const;
    // The "MIRVO log: ..." summary line written at shutdown.
    std::string summary_line() const;

private:
    void register_program_library();
    void register_builtin_renderer();
    std::string log_file_;
};

// The exports of the harness's program library, for tests that build their own.
bool8 harness_get_program_interface(ProgramInterface* record, int32_t api_version);

// The harness running now (the program library's exports reach it through this).
CoreHarness* current_harness();

}  // namespace mirvo::test
