// mirvo-font: makes, describes and pictures the engine's font files (".mft").
// Exit code 0 when done, 1 when the work failed, 2 for a wrong command line.
#include <cstdio>
#include <cstring>
#include <new>

#include "commands.h"

namespace {

// Help text, written to stdout when asked for and to stderr after a wrong command line.
void usage(std::FILE* out) {
    std::fputs(
        "usage: mirvo-font make SOURCE.mft.xml [GAME_FOLDER]\n"
        "           generate SOURCE.mft from its description as the engine does for a font\n"
        "           without its file; names in it are found in GAME_FOLDER (default: its folder)\n"
        "       mirvo-font info FILE.mft\n"
        "           version, encoding, metrics and glyph counts\n"
        "       mirvo-font sheet FILE.mft OUT.png\n"
        "           a picture of every glyph: image box (cyan), advance (green), baseline (red)\n"
        "A TrueType file a description names must lie inside the game folder: the engine reads\n"
        "a font's files only from there, so the game finds them on every machine.\n",
        out);
}

// Dispatches on the first argument with exact argument counts. "--help" or "-h" counts only when
// it is the sole argument. Any other shape prints the usage and returns 2.
int run(int argc, char** argv) {
    using namespace mirvo::font_tool;
    const char* command = argc > 1 ? argv[1] : "";
    if (argc == 2 && (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    // Without a fourth argument the game folder is "", which open_in_core reads as the
    // description's own folder.
    if (std::strcmp(command, "make") == 0 && (argc == 3 || argc == 4))
        return make_font(argv[2], argc == 4 ? argv[3] : "");
    if (std::strcmp(command, "info") == 0 && argc == 3) return print_font_info(argv[2]);
    if (std::strcmp(command, "sheet") == 0 && argc == 4) return write_glyph_sheet(argv[2], argv[3]);
    usage(stderr);
    return 2;
}

}  // namespace

// Only std::bad_alloc is caught here; it becomes exit code 1 with a one-line message.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("mirvo-font: out of memory\n", stderr);
        return 1;
    }
}
