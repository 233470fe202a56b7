// The five host folders behind the virtual prefixes, the mapping between virtual
// names and host paths, and folder creation and file deletion on the host.
#pragma once

#include <cstdint>
#include <string>

#include "mirvo/types.h"

namespace mirvo::fs {

// Root indices: user data, shared user data, documents, resources, desktop.
enum RootIndex : int { kUserRoot = 0, kSharedRoot, kDocumentsRoot, kResourceRoot, kDesktopRoot };
inline constexpr int kRootCount = 5;

// Builds the roots from the host's folders and the program's folder names. Runs when
// the file system starts and again once the program and its configuration are known.
void build_roots();
// A root's host folder: forward slashes, no trailing '/'; empty when the host has none.
std::string root(int index);
// Builds the user roots (0 and 1) again from the host's folders and the program's
// folder names; the other roots stay.
void rebuild_user_roots();
// Replaces one root with a host folder (backslashes become '/', no trailing '/');
// the empty text empties it.
void set_root(int index, const std::string& folder);

// The host path of a prefixed virtual name whose word is "res" or "user"; empty for
// relative names, "http" names (never on disk), other words and roots the host
// does not have.
std::string host_path(const std::string& virtual_name);

// The virtual name of a host path inside a root: the first root, in index order, that
// starts the path at a folder boundary gives the prefix. Empty when none does.
std::string virtual_from_host(const std::string& host);

// Creates every missing folder along a host path that lies inside a root, under
// CREATE_DIR. Nothing is logged.
void create_host_folders(const std::string& host);
// The same for a prefixed virtual folder name.
void create_folders(const std::string& virtual_folder);

// Interface slots 27 and 32.
bool8 CreateDir(const char* name);
bool8 DeleteFile(const char* name);

}  // namespace mirvo::fs
