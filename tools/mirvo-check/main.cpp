// mirvo-check GAME_DIR: tells a game's author, before a run, whether the engine
// would start the game in that folder and what to fix when not. Exit code 0 when
// it would start, 1 when not, 2 for a wrong command line.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "config_files.h"
#include "libraries.h"
#include "mirvo/types.h"

namespace fs = std::filesystem;
using namespace mirvo_check;

namespace {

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
    for (const std::string& item : items) text += (text.empty() ? "\"" : ", \"") + item + "\"";
    return text.empty() ? "none" : text;
}

// The executable the game runs with: the folder's own "mirvo", else this checker
// (built with the engine).
std::string executable_of(const fs::path& game) {
    if (fs::exists(game / "mirvo")) return (game / "mirvo").string();
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    self[n] = '\0';
    return self;
}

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
    if (auto own = read_elf_identity(executable, executable_reason)) {
        if (own->elf_class != identity->elf_class || own->machine != identity->machine) {
            error(library.string() + " is " + identity->describe() + " but " + executable + " is " +
                  own->describe() + ": build the game for the executable's architecture.");
            return;
        }
        ok(library.string() + " is " + identity->describe() + ", as " + executable);
    }

    const LoadResult probe =
        probe_library(library.string(), {"MV_GetProgramInterface", "MV_GetInterface"}, true);
    if (!probe.crash.empty()) {
        error(library.string() + " " + probe.crash + ": look at its constructors and static objects.");
        return;
    }
    if (!probe.loaded) {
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
    if (probe.refused) {
        error(probe.exports.front() + " returned failure: it must fill the record and return 1.");
        return;
    }
    if (probe.has_version && probe.api_version != MV_API_VERSION) {
        error(library.string() + " reports interface version " + std::to_string(probe.api_version) +
              ", the engine needs " + std::to_string(MV_API_VERSION) +
              ": set api_version = MV_API_VERSION and rebuild against these headers.");
        return;
    }
    if (probe.has_version) ok("interface version " + std::to_string(probe.api_version));
}

const char* export_of(const std::string& kind) {
    if (kind == "renderer") return "MIRVO_RendImp_GetInterface";
    if (kind == "input") return "MIRVO_InputImp_GetInterface";
    return "MIRVO_SoundImp_GetInterface";
}

void check_back_end(const fs::path& game, const BackEndName& back_end) {
    const bool needed = back_end.kind == "renderer";
    auto problem = [&](const std::string& text) {
        if (needed) error(text);
        else warning(text + (back_end.kind == "sound" ? " The game runs without sound."
                                                      : " The game runs without it."));
    };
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

void check_configuration(const fs::path& game) {
    const fs::path prog_path = game / "prog.xml";
    if (!fs::exists(prog_path)) {
        error(prog_path.string() + " is missing: the engine reads the game's settings and its "
              "back ends from it (see games/hello/prog.xml).");
        return;
    }
    const ParsedFile prog = parse_array_file(prog_path.string());
    if (prog.error) {
        error(prog_path.string() + ":" + std::to_string(prog.error->line) + ":" +
              std::to_string(prog.error->column) + ": " + prog.error->message);
        return;
    }
    ok(prog_path.string() + " parses");

    const Node* developer = prog.file->find("PARAMETERS", "DEVELOPER");
    std::optional<ParsedFile> developer_file;
    const fs::path developer_path = game / "developer.xml";
    if (fs::exists(developer_path)) {
        developer_file = parse_array_file(developer_path.string());
        if (developer_file->error) {
            error(developer_path.string() + ":" + std::to_string(developer_file->error->line) + ":" +
                  std::to_string(developer_file->error->column) + ": " + developer_file->error->message);
        } else {
            ok(developer_path.string() + " parses");
            if (const Node* node = developer_file->file->find("PARAMETERS", "DEVELOPER")) {
                developer = node;
                note("the DEVELOPER node of developer.xml replaces the one of prog.xml");
            }
        }
    }

    const VariantChoice choice = choose_variant(*prog.file, developer);
    const std::vector<std::string> ids = prog.file->ids("VARIANTS");
    if (choice.node == nullptr) {
        error("no variant for this platform in " + prog_path.string() + ": looked for " +
              joined(choice.tried) + " (" + choice.reason + "); the VARIANTS array holds " +
              joined(ids) + ". Ids are case-sensitive: add a node with id=\"LINUX\".");
        return;
    }
    ok("variant \"" + choice.node->id + "\" is chosen: " + choice.reason + " (looked for " +
       joined(choice.tried) + ")");
    for (const BackEndName& back_end : back_end_names(*choice.node, developer_mode_of(developer)))
        check_back_end(game, back_end);
}

}  // namespace

int main(int argc, char** argv) {
    const bool help = argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h");
    if (argc != 2 || help) {
        std::fprintf(help ? stdout : stderr,
                     "usage: mirvo-check GAME_DIR\n"
                     "Checks that the engine would start the game in GAME_DIR (prog.so, prog.xml,\n"
                     "developer.xml and the back ends they name). Exit code 0 when it would.\n");
        return help ? 0 : 2;
    }
    const fs::path game = argv[1];
    if (!fs::is_directory(game)) {
        std::printf("error    %s is not a folder\n", game.string().c_str());
        return 1;
    }
    check_program_library(game);
    check_configuration(game);
    if (g_errors == 0) std::printf("The game would start.\n");
    else std::printf("The game would not start: %d error%s above.\n", g_errors, g_errors == 1 ? "" : "s");
    return g_errors == 0 ? 0 : 1;
}
