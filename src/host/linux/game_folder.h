// Where the game and the engine's own files are: the real executable's folder, and
// the folder the executable was started from as its command line names it.
#pragma once

#include <string>

namespace mirvo::host {

// Folder of the running executable with every link resolved, with a trailing '/'.
std::string real_executable_folder();

// Folder of the executable as it was started (argv[0]): a link to mirvo placed in
// a game folder gives that folder, not the link target's. A bare name is looked
// up along PATH. Absolute, with a trailing '/'; the real folder when nothing fits.
std::string started_from_folder(const char* argv0);

}  // namespace mirvo::host
