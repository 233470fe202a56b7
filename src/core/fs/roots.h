// Host folders behind the virtual prefixes "res://" and "user://", and folder
// creation on the host. The search paths, openers and packages build on these.
#pragma once

#include <string>

namespace mirvo::fs {

// Builds the roots from the host's folders and the program's folder names.
void build_roots();
// The host folder of root 0 (user data) and root 3 (resources), no trailing '/'.
std::string user_root();
std::string resource_root();

// Host path of a prefixed virtual name ("res://", "user://"); empty for any other.
std::string host_path(const std::string& virtual_name);

// Creates every missing folder along a virtual folder name.
void create_folders(const std::string& virtual_folder);

}  // namespace mirvo::fs
