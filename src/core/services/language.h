// The user's language as the process command line names it.
#pragma once

namespace mirvo::services {

// The code of the first language named on the command line ("en", "de", ...), in
// the order of the list of known languages; null when none is named.
const char* GetLanguage();

}  // namespace mirvo::services
