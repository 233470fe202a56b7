// Conversion between the core's 8-bit texts (the Windows-1252 code page) and the
// UTF-8 that the system's text services speak.
#pragma once

#include <string>

namespace mirvo::host {

std::string cp1252_to_utf8(const std::string& text);
// Characters that Windows-1252 cannot show become '?'; malformed bytes too.
std::string utf8_to_cp1252(const std::string& text);

}  // namespace mirvo::host
