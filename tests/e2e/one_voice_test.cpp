// mirvo-check's verdict against the engine's own, over the same broken game folders:
// where the engine starts the game, the checker says it would start; where the
// engine refuses, the checker says it would not.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "e2e_process.h"

namespace {

namespace fs = std::filesystem;

// Result of one shell command. exit_code is the command's exit status, or -1 when popen failed or
// the command did not exit normally, for example when a signal ended it. output holds standard
// output and standard error together.
struct Outcome {
    int exit_code;
    std::string output;
};

// Appending 2>&1 sends standard error into the same pipe, so output keeps both streams in the
// order they were written. Reading goes on until fread returns 0, at end of file.
Outcome run_command(const std::string& command) {
    Outcome outcome{-1, {}};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return outcome;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, n);
    // pclose waits for the shell and returns its wait status, which WIFEXITED and WEXITSTATUS then
    // decode.
    const int status = pclose(pipe);
    outcome.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

// Builds a prog.xml whose VARIANTS array holds one LINUX node with variant_keys as its attributes.
// tail closes the array and the root, and a case can pass another tail to break them. For example,
// prog_xml("a=\"b\"") ends in <node id="LINUX" a="b" />, then </array> and </prog>.
std::string prog_xml(const std::string& variant_keys, const std::string& tail = "</array>\n</prog>\n") {
    return "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"VARIANTS\">\n  <node id=\"LINUX\" " + variant_keys +
           " />\n" + tail;
}

// One case: a label shown through SCOPED_TRACE, and a step that damages a freshly copied working
// game folder.
struct Folder {
    const char* name;
    std::function<void(const fs::path& game)> break_it;
};

TEST(OneVoice, TheCheckerPredictsWhatTheEngineDoes) {
    // The first case changes nothing, so the engine and the checker must also agree on a folder
    // that works.
    const Folder folders[] = {
        {"as it should be", [](const fs::path&) {}},
        {"a mismatched closing tag",
         [](const fs::path& g) {
             // The closing tag is spelled arrray, so it does not match the open array element.
             std::ofstream(g / "prog.xml") << prog_xml("renderer_implementation=\"ri_soft\"", "</arrray>\n</prog>\n");
         }},
        {"the renderer named with its file name",
         [](const fs::path& g) { std::ofstream(g / "prog.xml") << prog_xml("renderer_implementation=\"ri_soft.so\""); }},
        {"no prog.xml", [](const fs::path& g) { fs::remove(g / "prog.xml"); }},
        {"a quote left open before the variants",
         [](const fs::path& g) {
             // The console value lacks its closing quote, so the document stops being well-formed
             // XML inside PARAMETERS, before the VARIANTS array is reached.
             std::ofstream(g / "prog.xml")
                 << "<?xml version=\"1.0\"?>\n<prog>\n<array id=\"PARAMETERS\">\n  <node id=\"DEVELOPER\" "
                    "console=\"1 logging=\"1\" />\n</array>\n<array id=\"VARIANTS\">\n  <node id=\"LINUX\" "
                    "renderer_implementation=\"ri_soft\" />\n</array>\n</prog>\n";
         }},
        {"a misspelled renderer",
         [](const fs::path& g) { std::ofstream(g / "prog.xml") << prog_xml("renderer_implementation=\"ri_sfot\""); }},
        {"a misspelled sound back end",
         [](const fs::path& g) {
             std::ofstream(g / "prog.xml")
                 << prog_xml("renderer_implementation=\"ri_soft\" sound_implementation=\"si_sld\"");
         }},
        {"no core folder", [](const fs::path& g) { fs::remove_all(g / "core"); }},
    };
    // The process id in the name keeps two test runs at once from sharing a folder.
    const fs::path root = fs::temp_directory_path() / ("mirvo-one-voice-" + std::to_string(::getpid()));
    for (const Folder& folder : folders) {
        SCOPED_TRACE(folder.name);
        const fs::path game = root / "game";
        // Each case starts from an empty root, so nothing from the previous case carries over,
        // such as a deleted core folder or a rewritten prog.xml. Without this, copy_file would
        // also throw, because the targets would already exist.
        fs::remove_all(root);
        fs::create_directories(game / "core");
        fs::copy_file(MIRVO_EXE, game / "mirvo");
        fs::copy_file(PROG_FRAMES, game / "prog.so");
        fs::copy_file(PROG_XML, game / "prog.xml");
        fs::copy_file(RI_SOFT, game / "core" / "ri_soft.so");
        // The damage is applied after the full copy, so each case differs from a working folder by
        // exactly one change.
        folder.break_it(game);
        // The engine runs from inside the game folder with the display variables removed, and HOME
        // and XDG_DATA_HOME point under root. The suppressions path is joined by string-literal
        // concatenation, so MIRVO_LSAN_SUPPRESSIONS must expand to a literal.
        const Outcome engine = run_command(
            "cd '" + game.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER HOME='" +
            root.string() + "' XDG_DATA_HOME='" + (root / "data").string() +
            "' MIRVO_NONINTERACTIVE=1 LSAN_OPTIONS=suppressions=" MIRVO_LSAN_SUPPRESSIONS " ./mirvo 2");
        const Outcome check = run_command(std::string(MIRVO_CHECK_TOOL) + " '" + game.string() + "'");
        // Only success versus failure is compared, not the exact codes. On a mismatch, both exit
        // codes and both outputs are printed.
        EXPECT_EQ(engine.exit_code == 0, check.exit_code == 0)
            << "engine " << engine.exit_code << ":\n" << engine.output << "\nmirvo-check " << check.exit_code
            << ":\n" << check.output;
    }
    fs::remove_all(root);
}

}  // namespace
