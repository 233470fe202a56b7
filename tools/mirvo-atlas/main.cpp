// mirvo-atlas: builds and inspects bitmap sequence files (".bms").
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "commands.h"

namespace {

void usage(std::FILE* out) {
    std::fputs(
        "usage: mirvo-atlas sequence 'PATTERN' OUT.bms   frames PATTERN names (one '*' for four digits,\n"
        "                                                 as in 'ui/walk*.png') into a sequence file\n"
        "       mirvo-atlas info FILE.bms                 frames, sizes, shared frames and atlas size\n"
        "       mirvo-atlas sheet FILE.bms OUT.png [N]    the atlas image with each frame boxed,\n"
        "                                                 each pixel N times larger (1 to 16)\n",
        out);
}

// Each command needs its exact argument count. Any other mix, including a known command with too
// few or too many arguments, falls through to the usage text on stderr and exit code 2.
int run(int argc, char** argv) {
    using namespace mirvo::atlas_tool;
    // With no arguments the command is "", which matches no command and ends in the usage text.
    const char* command = argc > 1 ? argv[1] : "";
    if (argc == 2 && (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (std::strcmp(command, "sequence") == 0 && argc == 4) return build_sequence(argv[2], argv[3]);
    if (std::strcmp(command, "info") == 0 && argc == 3) return show_info(argv[2]);
    if (std::strcmp(command, "sheet") == 0 && (argc == 4 || argc == 5)) {
        // atoi gives 0 for text that is not a number, so "sheet a.bms b.png x" fails the 1 to 16
        // check, as "20" does, and both end with code 2.
        const int scale = argc == 5 ? std::atoi(argv[4]) : 1;
        if (scale >= 1 && scale <= 16) return write_sheet(argv[2], argv[3], scale);
    }
    usage(stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // A failed allocation anywhere under run becomes a message and exit code 1; other exceptions
    // are not caught here.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("mirvo-atlas: out of memory\n", stderr);
        return 1;
    }
}
