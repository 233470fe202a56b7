// mirvo-check GAME_DIR: tells a game's author, before a run, whether the engine
// would start the game in that folder and what to fix when not. Exit code 0 when
// it would start, 1 when not, 2 for a wrong command line.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "config_files.h"
#include "libraries.h"
#include "mirvo/types.h"

namespace fs = std::filesystem;
using namespace mirvo_check;

namespace {

// Only error() raises this count; main turns it into the exit code, so warnings and notes never
// stop the game from passing.
int g_errors = 0;

void ok(const std::string& text) { std::printf("ok       %s\n", text.c_str()); }
void note(const std::string& text) { std::printf("note     %s\n", text.c_str()); }
void warning(const std::string& text) { std::printf("warning  %s\n", text.c_str()); }
void error(const std::string& text) {
    std::printf("error    %s\n", text.c_str());
    ++g_errors;
}

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    // For example, {"LINUX/LARGE", "LINUX"} becomes "LINUX/LARGE", "LINUX" with each id quoted,
    // and an empty list becomes none.
    for (const std::string& item : items) text += (text.empty() ? "\"" : ", \"") + item + "\"";
    return text.empty() ? "none" : text;
}

// The executable the game runs with: the folder's own "mirvo", else the engine
// installed beside this checker (run as "mirvo --game GAME_DIR"); empty when there
// is neither.
std::string executable_of(const fs::path& game) {
    if (fs::exists(game / "mirvo")) return (game / "mirvo").string();
    char self[4096];
    // readlink does not add a terminator, so one byte is kept free for it; a path longer than 4095
    // bytes comes back cut short.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = '\0';
    const fs::path beside = fs::path(self).parent_path() / "mirvo";
    return fs::exists(beside) ? beside.string() : std::string();
}

// The checks run in order and stop at the first error: presence, ELF header, architecture against
// the executable, a load in a child, the export, the export's answer, then the interface version.
void check_program_library(const fs::path& game) {
    const fs::path library = game / "prog.so";
    if (!fs::exists(library)) {
        error(library.string() + " is missing: the engine loads \"prog.dll\" as prog.so beside "
              "the executable. Build the game as a shared library named prog.so into this folder.");
        return;
    }
    std::string reason;
    auto identity = read_elf_identity(library.string(), reason);
    if (!identity) {
        error(library.string() + " " + reason + ": build it as a Linux shared library.");
        return;
    }
    const std::string executable = executable_of(game);
    std::string executable_reason;
    // Without an executable the architecture comparison is skipped, but the load probe below still
    // runs.
    if (executable.empty()) {
        note("no mirvo executable in " + game.string() + " nor beside mirvo-check: the library's architecture "
             "is not compared with the engine's; copy mirvo into the folder (or install the SDK)");
    } else if (executable != (game / "mirvo").string()) {
        note(game.string() + " holds no mirvo executable: compared with " + executable +
             ", which runs it as `mirvo --game " + game.string() + "`");
    }
    // When the executable cannot be read or is not ELF, read_elf_identity gives nullopt and the
    // comparison is skipped with no message.
    if (auto own = executable.empty() ? std::nullopt : read_elf_identity(executable, executable_reason)) {
        // Both class and machine must match; a 32-bit and a 64-bit build for the same machine
        // still fail.
        if (own->elf_class != identity->elf_class || own->machine != identity->machine) {
            error(library.string() + " is " + identity->describe() + " but " + executable + " is " +
                  own->describe() + ": build the game for the executable's architecture.");
            return;
        }
        ok(library.string() + " is " + identity->describe() + ", as " + executable);
    }

    // Both names are looked up; the found ones come back in this order, so front() is
    // MV_GetProgramInterface whenever it exists.
    const LoadResult probe =
        probe_library(library.string(), {"MV_GetProgramInterface", "MV_GetInterface"}, true);
    // A crash is checked first, because then the child's report is incomplete and "loaded" cannot
    // be relied on.
    if (!probe.crash.empty()) {
        error(library.string() + " " + probe.crash + ": look at its constructors and static objects.");
        return;
    }
    if (!probe.loaded) {
        // The hint is added only when the loader's message mentions an undefined symbol.
        error(library.string() + " does not load: " + probe.error +
              (probe.error.find("undefined symbol") != std::string::npos
                   ? " (link the library that defines it, or define it in the game)"
                   : ""));
        return;
    }
    ok(library.string() + " loads with every symbol resolved");
    if (probe.exports.empty()) {
        error(library.string() + " exports no MV_GetProgramInterface (nor the older MV_GetInterface): "
              "define `MV_EXPORT bool8 MV_GetProgramInterface(ProgramInterface*, int32_t)` "
              "(check its spelling; MV_EXPORT makes it visible).");
        return;
    }
    ok(library.string() + " exports " + probe.exports.front());
    // A refusal is reported before any version check, since a refusing export reports no version.
    if (probe.refused) {
        error(probe.exports.front() + " returned failure: it must fill the record and return 1.");
        return;
    }
    // For example, a record reporting 3 when MV_API_VERSION is 4 is an error; with no version
    // reported, this check is skipped.
    if (probe.has_version && probe.api_version != MV_API_VERSION) {
        error(library.string() + " reports interface version " + std::to_string(probe.api_version) +
              ", the engine needs " + std::to_string(MV_API_VERSION) +
              ": set api_version = MV_API_VERSION and rebuild against these headers.");
        return;
    }
    if (probe.has_version) ok("interface version " + std::to_string(probe.api_version));
}

// Any kind other than "renderer" or "input" gets the sound export name.
const char* export_of(const std::string& kind) {
    if (kind == "renderer") return "MIRVO_RendImp_GetInterface";
    if (kind == "input") return "MIRVO_InputImp_GetInterface";
    return "MIRVO_SoundImp_GetInterface";
}

void check_back_end(const fs::path& game, const BackEndName& back_end) {
    // Only a renderer problem is an error; input and sound problems are warnings, so they never
    // change the exit code.
    const bool needed = back_end.kind == "renderer";
    auto problem = [&](const std::string& text) {
        if (needed) error(text);
        else warning(text + (back_end.kind == "sound" ? " The game runs without sound."
                                                      : " The game runs without it."));
    };
    // back_end_names gives an empty name only for sound, when sound_implementation is present but
    // empty, so this note names sound.
    if (back_end.name.empty()) {
        note("sound: none named (sound_implementation is empty): the game runs without sound");
        return;
    }
    const std::string file = host_library_name(back_end.name);
    const std::string how = back_end.defaulted ? " (the engine's default: the variant names no " +
                                                     back_end.kind + ")"
                                               : "";
    fs::path found;
    // As the engine does: the game's own copy, then the installed engine's (this
    // tool is installed beside mirvo).
    std::vector<fs::path> candidates = {game / "core" / file, game / file};
    std::error_code unknown;
    const fs::path self = fs::read_symlink("/proc/self/exe", unknown);
    // When /proc/self/exe cannot be read, the installed location is left out; the message below
    // names only the game's two paths in any case.
    if (!unknown) candidates.push_back(self.parent_path() / ".." / "lib" / "mirvo" / "core" / file);
    for (const fs::path& candidate : candidates)
        if (fs::exists(candidate)) {
            found = candidate;
            break;
        }
    if (found.empty()) {
        problem(back_end.kind + " \"" + back_end.name + "\"" + how + ": neither " +
                (game / "core" / file).string() + " nor " + (game / file).string() +
                " exists. Copy the back end there or name one that is.");
        return;
    }
    // With program_library false, only the export is looked up; nothing in the library is called.
    const LoadResult probe = probe_library(found.string(), {export_of(back_end.kind)}, false);
    if (!probe.crash.empty()) {
        problem(back_end.kind + " " + found.string() + " " + probe.crash + ".");
    } else if (!probe.loaded) {
        problem(back_end.kind + " " + found.string() + " does not load: " + probe.error + ".");
    } else if (probe.exports.empty()) {
        problem(back_end.kind + " " + found.string() + " exports no " + export_of(back_end.kind) + ".");
    } else {
        ok(back_end.kind + " \"" + back_end.name + "\"" + how + " loads from " + found.string());
    }
}

void say_problem(const fs::path& path, const ParseError& problem) {
    // A fault in the XML is a warning, not an error, because the engine still reads the file.
    warning(path.string() + ":" + std::to_string(problem.line) + ":" + std::to_string(problem.column) + ": " +
            problem.message + ". The engine reads on past it, and what follows may be read wrongly or not "
            "at all: fix the XML first.");
}

bool boolean_value(const Node* node, const char* key) {
    const std::string* v = node != nullptr ? node->get(key) : nullptr;
    // This uses the same first-character rule as the config reader: "1", "t" or "T".
    return v != nullptr && !v->empty() && ((*v)[0] == '1' || (*v)[0] == 't' || (*v)[0] == 'T');
}

// The console needs its font among the game's files (it is looked up as
// "core/console.mft" along the search paths).
void check_console_font(const fs::path& game, const Node* developer) {
    // A missing developer node or console key means the console is off, so no font is needed.
    if (!boolean_value(developer, "console")) return;
    const fs::path font = game / "core" / "console.mft";
    if (fs::exists(font))
        ok("console font " + font.string());
    else
        warning("console=\"1\" but " + font.string() + " is missing: the console and its overlays have no "
                "font to draw with. Copy core/console.mft from the engine (the SDK's share/mirvo/core/, or "
                "a built game's core/ folder) into the game's core/ folder.");
}

// The checks go prog.xml, then developer.xml, then the variant choice, the variant's back ends and
// the console font; a fatal fault in prog.xml or a missing variant stops the later steps.
void check_configuration(const fs::path& game) {
    const fs::path prog_path = game / "prog.xml";
    if (!fs::exists(prog_path)) {
        // The engine says "Cannot find prog.xml. It should be located in res://." and
        // runs the game with every setting at its default.
        warning(prog_path.string() + " is missing: the engine says \"Cannot find prog.xml\" and runs the game "
                "with every default (no developer settings, the default back ends). Add one (see "
                "games/hello/prog.xml or the new-game template).");
        // An empty node gets the engine's defaults, so the default renderer and sound are still
        // checked; the console font is not, since there are no developer settings.
        for (const BackEndName& back_end : back_end_names(Node{}, false)) check_back_end(game, back_end);
        return;
    }
    const ParsedFile prog = parse_array_file(prog_path.string());
    if (prog.problem) say_problem(prog_path, *prog.problem);
    // A parse error stops the configuration checks, but an XML problem alone does not: the engine
    // still reads past it.
    if (prog.error) {
        error(prog_path.string() + ": " + prog.error->message);
        return;
    }
    if (!prog.problem) ok(prog_path.string() + " parses");

    // The DEVELOPER node of prog.xml is used unless developer.xml parses and has its own, which
    // then replaces it whole.
    const Node* developer = prog.file->find("PARAMETERS", "DEVELOPER");
    std::optional<ParsedFile> developer_file;
    const fs::path developer_path = game / "developer.xml";
    if (fs::exists(developer_path)) {
        developer_file = parse_array_file(developer_path.string());
        if (developer_file->problem) say_problem(developer_path, *developer_file->problem);
        if (developer_file->error) {
            // An unreadable developer.xml is only a warning, and the node from prog.xml stays in
            // use.
            warning(developer_path.string() + ": " + developer_file->error->message +
                    "; the engine uses the DEVELOPER node of prog.xml instead.");
        } else {
            if (!developer_file->problem) ok(developer_path.string() + " parses");
            if (const Node* node = developer_file->file->find("PARAMETERS", "DEVELOPER")) {
                developer = node;
                note("the DEVELOPER node of developer.xml replaces the one of prog.xml");
            }
        }
    }

    const VariantChoice choice = choose_variant(*prog.file, developer);
    const std::vector<std::string> ids = prog.file->ids("VARIANTS");
    // The hint depends on the XML fault: with one, the list of ids may be incomplete, so the fault
    // comes first; without one, the likely cause is a wrong or missing id.
    if (choice.node == nullptr) {
        error("no variant for this platform in " + prog_path.string() + ": looked for " +
              joined(choice.tried) + " (" + choice.reason + "); the VARIANTS array holds " + joined(ids) +
              (prog.problem ? " as far as the engine's reader got past the XML fault above: fix that fault first."
                            : ". Ids are case-sensitive: add a node with id=\"LINUX\"."));
        return;
    }
    ok("variant \"" + choice.node->id + "\" is chosen: " + choice.reason + " (looked for " +
       joined(choice.tried) + ")");
    // developer_mode_of is passed on, but back_end_names gives the same names either way.
    for (const BackEndName& back_end : back_end_names(*choice.node, developer_mode_of(developer)))
        check_back_end(game, back_end);
    check_console_font(game, developer);
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: mirvo-check GAME_DIR\n"
        "Checks that the engine would start the game in GAME_DIR (prog.so, prog.xml,\n"
        "developer.xml, the back ends they name and the console font). Exit code 0 when\n"
        "it would, 1 when not, 2 for a wrong command line.\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const fs::path game = argv[1];
    // A path that is not a folder ends at once with code 1, and no check runs.
    if (!fs::is_directory(game)) {
        std::printf("error    %s is not a folder\n", game.string().c_str());
        return 1;
    }
    // Both checks run even when the first finds errors, so one run lists every fault it can find.
    check_program_library(game);
    check_configuration(game);
    if (g_errors == 0) std::printf("The game would start.\n");
    else std::printf("The game would not start: %d error%s above.\n", g_errors, g_errors == 1 ? "" : "s");
    // The exit code is 0 with no errors and 1 otherwise; code 2 is kept for a wrong command line.
    return g_errors == 0 ? 0 : 1;
}
