// Table of desktop services. Each command with a text to give keeps it in a buffer
// of its own, valid until the same command runs again.
#include "services/desktop_commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fs/roots.h"
#include "fs/virtual_paths.h"
#include "host/host.h"
#include "mirvo/levels.h"
#include "platform/platform_info.h"
#include "platform/raw_input.h"
#include "runtime/log.h"

namespace mirvo::services {

namespace {

bool is(const char* text, const char* expected) {
    return text != nullptr && std::strcmp(text, expected) == 0;
}

// Copies a text into a command's buffer; false (buffer untouched) when it does not fit.
template <size_t N>
bool keep(char (&buffer)[N], const std::string& text) {
    if (text.size() >= N) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

constexpr size_t kMaxDialogPath = 259;  // the dialogs' path limit: 260 bytes with the zero
constexpr size_t kMaxEditText = 511;

const char* clipboard_text() {
    static char buffer[1024];
    char* text = platform::GetClipboardText();
    // A text that does not fit gives the empty text rather than a part of it.
    if (text == nullptr || std::strlen(text) >= 1023 || !keep(buffer, text)) buffer[0] = '\0';
    std::free(text);
    return buffer;
}

const char* open_with_desktop(const char* name, const char* target) {
    if (target == nullptr) {
        runtime::Log(MV_LEVEL_WARNING, "%s: nothing to open.", name);
        return nullptr;
    }
    const std::string refusal = host::current().open_with_desktop(target);
    if (!refusal.empty()) runtime::Log(MV_LEVEL_WARNING, "%s: cannot open '%s': %s.", name, target, refusal.c_str());
    return nullptr;
}

const char* region() {
    static char buffer[64];
    const std::string code = host::current().locale_region();
    // No country in the locale: the back ends may know better.
    if (code.empty() || !keep(buffer, code)) return nullptr;
    return buffer;
}

// A dialog that showed nothing logs why and answers as cancelled.
bool confirmed(const char* name, const host::DialogAnswer& answer) {
    if (answer.status == host::DialogStatus::Unavailable)
        runtime::Log(MV_LEVEL_WARNING, "%s: no dialog could be shown (%s); taken as cancelled.", name,
                     answer.reason.c_str());
    return answer.status == host::DialogStatus::Confirmed && !answer.values.empty();
}

// Every occurrence of the resources folder becomes "res:/", so that a file in it
// comes back as a "res://" name. Only whole folders count: a sibling folder whose
// name merely begins the same way ("res" and "resources") is left alone.
std::string with_resource_prefix(std::string path) {
    const std::string resources = fs::root(fs::kResourceRoot);
    if (resources.empty()) return path;
    size_t at = path.find(resources);
    while (at != std::string::npos) {
        const size_t end = at + resources.size();
        if (end == path.size() || path[end] == '/' || resources.back() == '/') {
            path.replace(at, resources.size(), "res:/");
            at = path.find(resources, at + 5);
        } else {
            at = path.find(resources, at + 1);
        }
    }
    return path;
}

const char* file_dialog(const char* name, const char* filters, host::FileDialogKind kind) {
    static char open_buffer[512];
    static char save_buffer[512];
    char(&buffer)[512] = kind == host::FileDialogKind::Open ? open_buffer : save_buffer;
    bool refused = false;
    std::vector<host::FileFilter> filter_list = parse_filter_list(filters, kFilterListLimit, &refused);
    if (refused)
        runtime::Log(MV_LEVEL_WARNING,
                     "%s: the filter list does not end in a double zero within %d bytes; every file is shown.",
                     name, static_cast<int>(kFilterListLimit));
    const host::DialogAnswer answer = host::current().file_dialog(kind, filter_list);
    if (!confirmed(name, answer)) return nullptr;
    const std::string& path = answer.values[0];
    if (path.empty()) return nullptr;
    if (path.size() > kMaxDialogPath) {
        runtime::Log(MV_LEVEL_WARNING, "%s: the path chosen is longer than %d characters; taken as cancelled.",
                     name, static_cast<int>(kMaxDialogPath));
        return nullptr;
    }
    if (!keep(buffer, with_resource_prefix(fs::normalise_host_path(path)))) return nullptr;
    return buffer;
}

const char* edit_dialog(const char* name, const char* argument) {
    static char buffer[512];
    const std::string text = argument != nullptr ? escape_for_editing(argument) : "<insert text here>";
    const host::DialogAnswer answer = host::current().edit_dialog(name, "Enter new value:", text);
    if (!confirmed(name, answer)) return nullptr;
    // A longer text would have to be cut, and a value cut short is a wrong value.
    if (answer.values[0].size() > kMaxEditText) {
        runtime::Log(MV_LEVEL_WARNING, "%s: the text entered is longer than %d characters; taken as cancelled.",
                     name, static_cast<int>(kMaxEditText));
        return nullptr;
    }
    keep(buffer, answer.values[0]);
    return buffer;
}

const char* properties_dialog(const char* argument) {
    static char buffer[512];
    const host::DialogAnswer answer = host::current().properties_dialog(argument != nullptr ? argument : "");
    if (!confirmed("EditUIComp", answer) || answer.values.size() < 3) return nullptr;
    for (const std::string& field : answer.values) {
        if (field.size() > kMaxEditText) {
            runtime::Log(MV_LEVEL_WARNING,
                         "EditUIComp: a text entered is longer than %d characters; taken as cancelled.",
                         static_cast<int>(kMaxEditText));
            return nullptr;
        }
    }
    runtime::Print("Name: '%s'\n", answer.values[0].c_str());
    runtime::Print("Parent: '%s'\n", answer.values[1].c_str());
    runtime::Print("Inherit: '%s'\n", answer.values[2].c_str());
    keep(buffer, answer.values[2]);
    return buffer;
}

}  // namespace

std::vector<host::FileFilter> parse_filter_list(const char* list, size_t size, bool* refused) {
    std::vector<host::FileFilter> filters;
    if (refused != nullptr) *refused = false;
    if (list == nullptr) return filters;
    const size_t limit = std::min(size, kFilterListLimit);
    std::string texts[2];
    int part = 0;
    bool closed = false;
    for (size_t i = 0; i < limit; ++i) {
        const unsigned char c = static_cast<unsigned char>(list[i]);
        if (c == 0) {
            if (texts[part].empty()) {  // the closing zero
                closed = true;
                break;
            }
            if (part == 1) {
                host::FileFilter filter{texts[0], {}};
                size_t start = 0;
                const std::string& patterns = texts[1];
                while (start <= patterns.size()) {
                    size_t end = patterns.find(';', start);
                    if (end == std::string::npos) end = patterns.size();
                    std::string pattern = patterns.substr(start, end - start);
                    while (!pattern.empty() && pattern.front() == ' ') pattern.erase(0, 1);
                    while (!pattern.empty() && pattern.back() == ' ') pattern.pop_back();
                    if (!pattern.empty()) filter.patterns.push_back(pattern);
                    start = end + 1;
                }
                if (!filter.patterns.empty()) filters.push_back(std::move(filter));
                texts[0].clear();
                texts[1].clear();
            }
            part = 1 - part;
            continue;
        }
        // A control byte belongs to no description or pattern: the list ran out
        // without its double zero, and what follows is not part of it.
        if (c < 0x20) break;
        texts[part] += static_cast<char>(c);
    }
    if (!closed) {
        filters.clear();
        if (refused != nullptr) *refused = true;
    }
    return filters;
}

std::string escape_for_editing(const char* text) {
    std::string result;
    for (const char* c = text; *c != '\0'; ++c) {
        switch (*c) {
            case '\b': result += "\\b"; break;
            case '\t': result += "\\t"; break;
            case '\n': result += "\\n"; break;
            case '\r': result += "\\r"; break;
            case '"': result += "\\\""; break;
            case '\\': result += "\\\\"; break;
            default: result += *c;
        }
    }
    return result;
}

const char* desktop_command(const char* name, const char* argument) {
    if (is(name, "Clipboard_SetText")) {
        platform::SetClipboardText(argument);
        return nullptr;
    }
    if (is(name, "Clipboard_GetText")) return clipboard_text();
    if (is(name, "OpenURL") || is(name, "IPHONE_OpenURL") || is(name, "ComposeMail"))
        return open_with_desktop(name, argument);
    if (is(name, "GetRegion")) return region();
    if (is(name, "SystemInfo")) return "DEPRECATED";
    if (is(name, "RawInput") && is(argument, "Refresh")) {
        // Registers the raw mice again; whether their records reach the program
        // stays as the program asked at start-up.
        platform::refresh_raw_input();
        return nullptr;
    }
    if (is(name, "OpenFileDialog")) return file_dialog(name, argument, host::FileDialogKind::Open);
    if (is(name, "SaveFileDialog")) return file_dialog(name, argument, host::FileDialogKind::Save);
    if (std::strncmp(name, "EditValue", 9) == 0) return edit_dialog(name, argument);
    if (is(name, "EditUIComp")) return properties_dialog(argument);
    return nullptr;
}

}  // namespace mirvo::services
