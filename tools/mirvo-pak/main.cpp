// mirvo-pak: builds, lists, extracts and checks the package files (".pak") that a
// game ships its data in.
#include <cstdio>
#include <cstring>
#include <new>

#include "commands.h"

namespace {

void usage(std::FILE* out) {
    std::fputs(
        "usage: mirvo-pak create OUT.pak FOLDER   pack every file below FOLDER\n"
        "       mirvo-pak list PAK                name, offset and size of each entry\n"
        "       mirvo-pak extract PAK FOLDER      write the entries into a new or empty FOLDER\n"
        "       mirvo-pak verify PAK              check header, directory and entries\n",
        out);
}

// Exit codes: 0 for help or success, 1 for a failed command, 2 for a command line that fits no
// form. Argument counts must match exactly, and "--help" or "-h" counts only when it stands alone.
int run(int argc, char** argv) {
    using namespace mirvo::pak_tool;
    // With no arguments the command is "", which matches no name, so usage goes to standard error.
    const char* command = argc > 1 ? argv[1] : "";
    if (argc == 2 && (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0)) {
        usage(stdout);
        return 0;
    }
    if (std::strcmp(command, "create") == 0 && argc == 4) return create_package(argv[2], argv[3]);
    if (std::strcmp(command, "list") == 0 && argc == 3) return list_package(argv[2]);
    if (std::strcmp(command, "extract") == 0 && argc == 4) return extract_package(argv[2], argv[3]);
    if (std::strcmp(command, "verify") == 0 && argc == 3) return verify_package(argv[2]);
    usage(stderr);
    return 2;
}

}  // namespace

// Running out of memory becomes exit code 1 with a one-line message. Other exceptions are not
// caught here.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("mirvo-pak: out of memory\n", stderr);
        return 1;
    }
}
