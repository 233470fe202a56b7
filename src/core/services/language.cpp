// Languages named on the command line; the earlier entry of the list wins.
#include "services/language.h"

#include <string>

#include "runtime/core_state.h"

namespace mirvo::services {

const char* GetLanguage() {
    static constexpr const char* kLanguages[][2] = {
        {"English", "en"},  {"Spanish", "es"}, {"French", "fr"},  {"Italian", "it"},
        {"Portuguese", "pt"}, {"German", "de"}, {"Mandarin", "mdr"}, {"Chinese", "zh"},
        {"Japanese", "ja"}, {"Korean", "ko"},  {"Arabic", "ar"},  {"Hindi", "hi"},
        {"Urdu", "ur"},     {"Bengali", "bn"}, {"Punjabi", "pa"}, {"Russian", "ru"}};
    const std::string& line = runtime::core().command_line;
    for (const auto& language : kLanguages)
        if (line.find(language[0]) != std::string::npos) return language[1];
    return nullptr;
}

}  // namespace mirvo::services
