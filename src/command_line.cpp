// The executable's own command line.
#include "command_line.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "data/xml_reader.h"
#include "host/linux/game_folder.h"
#include "mirvo/interface_list.h"
#include "mirvo/types.h"

#ifndef MIRVO_ENGINE_VERSION
// The fallback when the build does not define the engine version; version_text then prints "mirvo
// unknown".
#define MIRVO_ENGINE_VERSION "unknown"
#endif

namespace mirvo::launch {

namespace {

namespace fs = std::filesystem;

// The program receives its arguments as one text; arguments with spaces are
// quoted so the program can split it again.
std::string join_arguments(int first, int argc, char** argv) {
    // Only spaces trigger quoting: {"a", "b c"} gives a "b c", while an argument holding a tab or
    // a quote passes unchanged, and an empty argument leaves just an extra separator space.
    std::string line;
    for (int i = first; i < argc; ++i) {
        std::string argument = argv[i];
        if (!line.empty()) line += ' ';
        if (argument.find(' ') != std::string::npos) argument = "\"" + argument + "\"";
        line += argument;
    }
    return line;
}

bool is_folder(const std::string& path) {
    std::error_code error;
    // The error_code overload makes a missing or unreadable path read as false instead of
    // throwing.
    return fs::is_directory(path, error);
}

std::string as_folder(const std::string& path) {
    std::error_code error;
    // On failure the path is kept as given; otherwise "/tmp/g/../demo" becomes "/tmp/demo/". The
    // result always ends in '/', so callers append names such as "prog.so" directly.
    fs::path absolute = fs::absolute(path, error);
    std::string folder = (error ? fs::path(path) : absolute.lexically_normal()).string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

bool on(const char* value) {
    // Only the first character counts: "1", "true" and "T" are on; "yes", "" and null are off.
    return value != nullptr && (value[0] == '1' || value[0] == 't' || value[0] == 'T');
}

// Whether prog.xml's PARAMETERS/APPLICATION node hands --help and --version to the
// game.
bool game_handles_help(const std::string& folder) {
    const std::string path = folder + "prog.xml";
    std::error_code error;
    // A missing or unreadable prog.xml yields false, so mirvo answers --help and --version itself.
    if (!fs::is_regular_file(path, error)) return false;
    data::MV_XMLReader reader;
    if (!reader.open(path.c_str(), true)) return false;
    bool in_parameters = false;
    while (const data::XmlBlock* block = reader.next_block()) {
        // Blocks without a name are skipped.
        if (block->name == nullptr) continue;
        const bool array = std::strcmp(block->name, "array") == 0;
        if (block->closing) {
            if (array) in_parameters = false;
            continue;
        }
        const char* id = nullptr;
        const char* handles = nullptr;
        for (int32_t i = 0; i < block->count; ++i) {
            if (std::strcmp(block->attribute_names[i], "id") == 0) id = block->attribute_values[i];
            if (std::strcmp(block->attribute_names[i], "game_handles_help") == 0)
                handles = block->attribute_values[i];
        }
        // Opening any array sets the flag from that array's own id, and closing any array clears
        // it. With nested arrays, a node after an inner array's close is therefore no longer seen
        // as inside PARAMETERS. The first APPLICATION node found decides.
        if (array) in_parameters = id != nullptr && std::strcmp(id, "PARAMETERS") == 0;
        else if (in_parameters && std::strcmp(block->name, "node") == 0 && id != nullptr &&
                 std::strcmp(id, "APPLICATION") == 0)
            return on(handles);
    }
    return false;
}

}  // namespace

Launch read_command_line(int argc, char** argv) {
    Launch launch;
    // first is the index of the first argument passed to the game.
    int first = 1;
    std::string given;
    bool option = false;  // --game, which must name a folder
    // The game folder comes only from the first argument: "--game DIR", "--game=DIR", or a first
    // argument that is an existing folder. Otherwise every argument goes to the game.
    if (argc > 1 && std::strcmp(argv[1], "--game") == 0) {
        option = true;
        if (argc > 2) given = argv[2];
        // With "--game" as the last argument, first is 3 and may exceed argc; join_arguments then
        // yields "".
        first = 3;
    } else if (argc > 1 && std::strncmp(argv[1], "--game=", 7) == 0) {
        option = true;
        given = argv[1] + 7;
        first = 2;
    } else if (argc > 1 && argv[1][0] != '\0' && is_folder(argv[1])) {
        given = argv[1];
        first = 2;
    }
    // This must precede the fallback below, or "--game" with no folder would silently run the
    // started-from folder.
    if (option && given.empty()) {
        launch.action = Launch::Action::Refuse;
        launch.problem = "--game needs the game's folder: mirvo --game DIR [arguments for the game]";
        return launch;
    }
    // The folder is normalised before the checks so that the prog.so message shows the resolved
    // path. The arguments are joined even when a later check refuses.
    launch.game_folder = given.empty() ? host::started_from_folder(argc > 0 ? argv[0] : nullptr) : as_folder(given);
    launch.program_arguments = join_arguments(first, argc, argv);

    // Only a given folder is checked here; the started-from folder is used as it is.
    if (!given.empty()) {
        std::error_code error;
        if (!fs::exists(given, error)) {
            launch.action = Launch::Action::Refuse;
            launch.problem = "no game folder " + given + ": give the folder that holds the game's prog.so";
            return launch;
        }
        if (!is_folder(given)) {
            launch.action = Launch::Action::Refuse;
            launch.problem = given + " is not a folder: give the folder that holds the game's prog.so";
            return launch;
        }
        if (!fs::exists(launch.game_folder + "prog.so", error)) {
            launch.action = Launch::Action::Refuse;
            launch.problem = "the game folder " + launch.game_folder +
                             " holds no prog.so: build the game's program library into it "
                             "(mirvo_add_game does), or give the folder that holds one";
            return launch;
        }
    }

    // Only the first game argument is examined. For "mirvo DIR --help" the action becomes Help
    // unless prog.xml hands it to the game. Either way "--help" stays in program_arguments.
    if (first < argc) {
        const std::string word = argv[first];
        const bool help = word == "--help" || word == "-h";
        const bool version = word == "--version";
        if ((help || version) && !game_handles_help(launch.game_folder))
            launch.action = help ? Launch::Action::Help : Launch::Action::Version;
    }
    return launch;
}

std::string usage_text() {
    return "Usage: mirvo [--game DIR | DIR] [arguments for the game...]\n"
           "\n"
           "Runs the game in DIR; without DIR, the game in the folder mirvo was started\n"
           "from (a link to mirvo placed in a game folder runs that folder's game).\n"
           "The arguments after the folder are the game's command line.\n"
           "\n"
           "The game folder holds (res:// is this folder):\n"
           "  prog.so          the game's program library (exports MV_GetProgramInterface)\n"
           "  prog.xml         its configuration: identity, log and console, the back ends\n"
           "  core/            back ends (ri_soft.so, si_sdl.so, ri_gl.so, ii_gamepad.so)\n"
           "                   and the console font console.mft; a back end missing here is\n"
           "                   taken from the installed engine's lib/mirvo/core/\n"
           "  the game's own files and packages (NAME.pak)\n"
           "\n"
           "Environment:\n"
           "  SDL_VIDEODRIVER=offscreen  run without a display (chosen by itself when\n"
           "                             neither DISPLAY nor WAYLAND_DISPLAY is set)\n"
           "  MIRVO_NONINTERACTIVE=1     message boxes go to standard error, dialogs cancel\n"
           "  XDG_DATA_HOME              where user:// lives (default ~/.local/share)\n"
           "\n"
           "The log, when prog.xml's DEVELOPER node turns it on (console=\"1\" logging=\"1\"),\n"
           "is written to\n"
           "  $XDG_DATA_HOME/<developer>/<program>/logs/mirvo-NNNN.log\n"
           "and its path is printed when the game ends.\n"
           "\n"
           "  mirvo --version   the engine and interface versions\n"
           "  mirvo --help      this text\n"
           "A game whose prog.xml sets game_handles_help=\"1\" in PARAMETERS/APPLICATION\n"
           "receives --help and --version itself.\n";
}

std::string version_text() {
    // Prints, for example, "mirvo unknown" followed by "interface version 1226 (N entries)", where
    // N is MV_INTERFACE_ENTRY_COUNT.
    return std::string("mirvo ") + MIRVO_ENGINE_VERSION + "\ninterface version " +
           std::to_string(MV_API_VERSION) + " (" + std::to_string(MV_INTERFACE_ENTRY_COUNT) + " entries)\n";
}

}  // namespace mirvo::launch
