// The platform record, filled at pre-initialisation, and the clipboard.
#include "platform/platform_info.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/host.h"

namespace mirvo::platform {

namespace {
// The one record behind platform_information(); FillPlatformInformation resets it before
// refilling, so no field from an earlier fill lingers.
PlatformInformation g_info;

// The "%s" form truncates text longer than the field and still writes a terminator whenever size
// is above zero.
void copy_text(char* field, size_t size, const std::string& text) {
    std::snprintf(field, size, "%s", text.c_str());
}
}  // namespace

const PlatformInformation& platform_information() { return g_info; }

void MakeUniqueId(char* buffer, int32_t size) {
    // Nothing is written for a null buffer or a non-positive size; otherwise the buffer is cleared
    // first, so a host with no id leaves the empty text.
    if (buffer == nullptr || size <= 0) return;
    buffer[0] = '\0';
    std::string id = host::current().machine_id();
    if (id.empty()) return;
    // The line feed counts toward the length; when size is too small for the id plus the line feed
    // and terminator, snprintf cuts the text but still terminates it.
    std::snprintf(buffer, static_cast<size_t>(size), "%s\n", id.c_str());
}

void FillPlatformInformation() {
    g_info = PlatformInformation{};
    MakeUniqueId(g_info.unique_id, 256);
    // Ids shorter than 3 characters, the empty one included, are replaced: seconds 255 and a
    // random 16 give "TIMEffx10".
    if (std::strlen(g_info.unique_id) < 3) {
        std::snprintf(g_info.unique_id, sizeof g_info.unique_id, "TIME%llxx%x",  // time, "x", a random number
                      static_cast<unsigned long long>(host::current().epoch_seconds()),
                      static_cast<unsigned>(std::rand()));
    }
    host::PlatformIdentity identity = host::current().platform_identity();
    g_info.size_class = identity.size_class;
    copy_text(g_info.device_model, sizeof g_info.device_model, identity.device_model);
    g_info.platform_id = identity.platform_id;
}

void SetClipboardText(const char* text) {
    if (text == nullptr) return;
    host::current().set_clipboard_text(text);
}

char* GetClipboardText() {
    std::string text = host::current().clipboard_text();
    // Copies the text with its terminator, so an empty clipboard yields a one-byte empty string;
    // null comes back only if malloc fails.
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace mirvo::platform
