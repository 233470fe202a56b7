// A check of a shared object's file before the system loader maps it: the loader
// trusts the file's segment table, and a file cut short inside a segment makes it
// fault in the middle of loading instead of failing.
#pragma once

#include <string>

namespace mirvo::host {

// True when the file is an ELF shared object for this process's word size whose
// program headers and loadable segments all lie inside the file. The error text
// says what is wrong otherwise.
bool is_complete_shared_object(const std::string& path, std::string& error);

}  // namespace mirvo::host
