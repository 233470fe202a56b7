// mirvo-check over game folders with one mistake each: what it says and its exit
// code. Each folder starts as a copy of hello's runnable folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// Result of one checker run. exit_code stays -1 when the pipe cannot be opened or the tool does
// not exit normally (for example, killed by a signal), so it never matches an expected code.
struct Checked {
    int exit_code = -1;
    std::string output;
};

// Runs MIRVO_CHECK_TOOL through the shell with standard error merged into standard output by 2>&1,
// so the output holds both streams in the order the tool wrote them. The folder is single-quoted
// so that a temporary path with spaces stays one argument.
Checked run_check(const fs::path& game) {
    Checked result;
    const std::string command = std::string(MIRVO_CHECK_TOOL) + " '" + game.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    // pclose waits for the tool and returns its wait status. WEXITSTATUS is read only when
    // WIFEXITED holds.
    const int status = pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Creates the parent folders first, so a case can write into folders the copied game lacks. The
// temporary stream is flushed and closed at the end of the statement, before the checker reads the
// file.
void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Builds a prog.xml with a PARAMETERS array and a VARIANTS array. The `developer` text is pasted
// unescaped as the DEVELOPER node's attributes, and `variants` is pasted as the array's body. This
// lets a case hand in malformed attributes on purpose. With `developer` empty the node is written
// as `<node id="DEVELOPER" />`.
std::string prog_xml(const std::string& variants, const std::string& developer = "") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<prog>\n<array id=\"PARAMETERS\">\n"
           "  <node id=\"APPLICATION\" program_id=\"t\" name=\"T\" developer=\"D\" version=\"1\"/>\n"
           "  <node id=\"DEVELOPER\" " + developer + "/>\n</array>\n"
           "<array id=\"VARIANTS\">\n" + variants + "</array>\n</prog>\n";
}

// Keys are pasted as written. For example, variant("LINUX", kSoftRenderer) gives `  <node
// id="LINUX" renderer_implementation="ri_soft" sound_implementation=""/>`.
std::string variant(const std::string& id, const std::string& keys) {
    return "  <node id=\"" + id + "\" " + keys + "/>\n";
}

// Names the renderer without an extension. The expected output shows the checker turning it into
// "ri_soft.dll" and finding core/ri_soft.so. The sound implementation is left empty.
const std::string kSoftRenderer = "renderer_implementation=\"ri_soft\" sound_implementation=\"\"";

// A library from the fixture folder, which several cases copy over the game's prog.so.
fs::path fixture(const char* name) {
    return fs::path(MIRVO_CHECK_FIXTURES) / name;
}

// break_it damages a fresh copy of the game folder. exit_code and said are what the checker must
// answer for that damage.
struct Case {
    const char* name;
    std::function<void(const fs::path& game)> break_it;
    int exit_code;
    std::vector<std::string> said;  // each must appear in the output
};

// Exit code 1 marks faults that stop the game. Code 0 is expected where the checker only warns and
// still says the game would start.
TEST(MirvoCheck, FindsEachMistakeOfABrokenGameFolder) {
    const Case cases[] = {
        {"hello as built", [](const fs::path&) {}, 0,
         {"ok       variant \"LINUX/LARGE\" is chosen", "exports MV_GetProgramInterface",
          "interface version 1226", "renderer \"ri_soft.dll\" loads from",
          "input \"ii_gamepad.dll\" loads from",
          "The game would start."}},
        {"no program library", [](const fs::path& g) { fs::remove(g / "prog.so"); }, 1,
         {"prog.so is missing"}},
        {"a text file as program library",
         [](const fs::path& g) { write_text(g / "prog.so", "not a library\n"); }, 1,
         {"is not an ELF file"}},
        {"a 32-bit program library",
         [](const fs::path& g) {
             // Opening for both reading and writing keeps the file's contents; opening for writing
             // alone would truncate it.
             std::fstream file(g / "prog.so", std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(4);
             // Offset 4 is the ELF identification's class byte: 1 means 32-bit and 2 means 64-bit,
             // so only the class changes.
             file.put(1);  // the ELF class byte
         },
         1, {"is 32-bit", "build the game for the executable's architecture"}},
        {"misspelled export",
         [](const fs::path& g) { fs::copy_file(fixture("misspelled_export.so"), g / "prog.so",
                                               fs::copy_options::overwrite_existing); },
         1, {"exports no MV_GetProgramInterface"}},
        {"undefined symbol",
         [](const fs::path& g) { fs::copy_file(fixture("undefined_symbol.so"), g / "prog.so",
                                               fs::copy_options::overwrite_existing); },
         1, {"does not load", "mirvo_check_fixture_never_defined"}},
        {"crashes while loading",
         [](const fs::path& g) { fs::copy_file(fixture("crash_on_load.so"), g / "prog.so",
                                               fs::copy_options::overwrite_existing); },
         1, {"crashed while loading"}},
        {"old interface version",
         [](const fs::path& g) { fs::copy_file(fixture("old_version.so"), g / "prog.so",
                                               fs::copy_options::overwrite_existing); },
         1, {"reports interface version 1225, the engine needs 1226"}},
        // The engine reads on past these faults and starts with what it read.
        {"prog.xml missing", [](const fs::path& g) { fs::remove(g / "prog.xml"); }, 0,
         {"prog.xml is missing", "Cannot find prog.xml", "renderer \"ri_soft.dll\" (the engine's default",
          "The game would start."}},
        {"prog.xml does not parse",
         [](const fs::path& g) {
             write_text(g / "prog.xml", "<?xml version=\"1.0\"?>\n<prog>\n  <array id=\"VARIANTS\">\n"
                                        "    <node id=\"LINUX\" a=\"1\" a=\"2\"/>\n</prog>\n");
         },
         0, {"warning  ", "prog.xml:4:28: duplicate attribute a in <node>",
             "The game would start."}},
        {"developer.xml does not parse",
         [](const fs::path& g) { write_text(g / "developer.xml", "<prog>\n<array>\n</prog>\n"); }, 0,
         {"developer.xml:3:", "mismatched tag"}},
        {"a quote left open hides the variants",
         [](const fs::path& g) {
             write_text(g / "prog.xml", prog_xml(variant("LINUX", kSoftRenderer), "console=\"1 logging=\"1\""));
         },
         1, {"prog.xml:5:", "is a quote missing?", "no variant for this platform", "fix that fault first"}},
        {"renderer named with its file name",
         [](const fs::path& g) {
             // The checker appends ".dll" to the name as given, giving "ri_soft.so.dll", yet still
             // resolves it to core/ri_soft.so, so the run passes.
             write_text(g / "prog.xml", prog_xml(variant("LINUX", "renderer_implementation=\"ri_soft.so\"")));
         },
         0, {"renderer \"ri_soft.so.dll\" loads from", "core/ri_soft.so"}},
        {"console without its font",
         [](const fs::path& g) {
             // The console is turned on, but the font file it needs is then deleted; this yields a
             // warning, not an error.
             write_text(g / "prog.xml", prog_xml(variant("LINUX", kSoftRenderer), "console=\"1\""));
             fs::remove(g / "core" / "console.mft");
         },
         0, {"warning  console=\"1\" but", "core/console.mft is missing"}},
        {"no mirvo executable in the folder",
         [](const fs::path& g) { fs::remove(g / "mirvo"); }, 0,
         {"no mirvo executable in", "The game would start."}},
        {"no variant for the platform",
         [](const fs::path& g) {
             // Neither "linux" nor "WINDOWS" equals a searched id. The expected output lists both
             // the ids searched ("LINUX/LARGE", "LINUX") and the ids found.
             write_text(g / "prog.xml", prog_xml(variant("linux", kSoftRenderer) +
                                                 variant("WINDOWS", kSoftRenderer)));
         },
         1, {"no variant for this platform", "\"LINUX/LARGE\", \"LINUX\"", "\"linux\", \"WINDOWS\"",
             "case-sensitive"}},
        {"a forced variant",
         [](const fs::path& g) {
             // The LINUX variant names renderer "none", which the checker never reports because
             // the forced TEST variant replaces it. TEST's empty sound entry gives "sound: none
             // named".
             write_text(g / "prog.xml", prog_xml(variant("LINUX", "renderer_implementation=\"none\"") +
                                                 variant("TEST", kSoftRenderer)));
             // developer.xml is built with no variants at all; it carries only force_variant in
             // its DEVELOPER node.
             write_text(g / "developer.xml", prog_xml("", "force_variant=\"TEST\""));
         },
         0, {"variant \"TEST\" is chosen: force_variant", "replaces the one of prog.xml",
             "sound: none named"}},
        {"renderer missing",
         [](const fs::path& g) { fs::remove(g / "core" / "ri_soft.so"); }, 1,
         {"error    renderer \"ri_soft.dll\": neither", "core/ri_soft.so"}},
        {"renderer left out of the variant",
         [](const fs::path& g) { write_text(g / "prog.xml", prog_xml(variant("LINUX", ""))); }, 0,
         {"renderer \"ri_soft.dll\" (the engine's default: the variant names no renderer) loads"}},
        {"renderer left out of the variant and missing",
         [](const fs::path& g) {
             // With no renderer named, the engine's default ri_soft is used. Deleting that library
             // makes the default missing, which is an error (exit code 1).
             write_text(g / "prog.xml", prog_xml(variant("LINUX", "")));
             fs::remove(g / "core" / "ri_soft.so");
         },
         1, {"error    renderer \"ri_soft.dll\" (the engine's default: the variant names no renderer)"}},
        {"renderer without its export",
         [](const fs::path& g) { fs::copy_file(MIRVO_NO_EXPORT_LIBRARY, g / "core" / "ri_soft.so",
                                               fs::copy_options::overwrite_existing); },
         1, {"exports no MIRVO_RendImp_GetInterface"}},
        {"input back end missing",
         [](const fs::path& g) { fs::remove(g / "core" / "ii_gamepad.so"); }, 0,
         {"warning  input \"ii_gamepad.dll\"", "The game runs without it.", "The game would start."}},
    };
    // Each case starts from this built, runnable hello folder.
    const fs::path hello = MIRVO_HELLO_DIR;
    // The process id in the folder name keeps concurrent runs of the test binary from sharing a
    // folder.
    const fs::path root = fs::temp_directory_path() / ("mirvo_check_test_" + std::to_string(getpid()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The game folder is cleared and copied again for every case, because the previous case
        // left its damaged copy behind.
        const fs::path game = root / "game";
        fs::remove_all(game);
        fs::create_directories(game);
        fs::copy(hello, game, fs::copy_options::recursive);
        // Damage is applied before the checker runs, so each case sees exactly one mistake on top
        // of the working folder.
        c.break_it(game);
        const Checked checked = run_check(game);
        // On a failure the whole checker output is printed, so the message that did or did not
        // appear can be seen.
        EXPECT_EQ(checked.exit_code, c.exit_code) << checked.output;
        for (const std::string& text : c.said)
            EXPECT_NE(checked.output.find(text), std::string::npos) << text << "\n" << checked.output;
    }
    // EXPECT failures do not return early, so cleanup is reached after every case has run.
    fs::remove_all(root);
}

// std::system returns a wait status, so WEXITSTATUS extracts the code. Code 2 is expected for a
// missing folder argument and 0 for --help; output is discarded.
TEST(MirvoCheck, ACommandLineWithoutAFolderIsAUsageErrorAndHelpIsNot) {
    const std::string tool = MIRVO_CHECK_TOOL;
    EXPECT_EQ(WEXITSTATUS(std::system((tool + " >/dev/null 2>&1").c_str())), 2);
    EXPECT_EQ(WEXITSTATUS(std::system((tool + " --help >/dev/null 2>&1").c_str())), 0);
}

}  // namespace
