// The clipboard through SDL, which speaks UTF-8; the core's texts are Windows-1252.
#include <SDL.h>

#include "host/codepage.h"
#include "host/linux/linux_host.h"

namespace mirvo::host {

void LinuxHost::set_clipboard_text(const std::string& text) {
    if (!video_started_) {
        own_clipboard_ = text;
        return;
    }
    SDL_SetClipboardText(cp1252_to_utf8(text).c_str());
}

std::string LinuxHost::clipboard_text() {
    if (!video_started_) return own_clipboard_;
    if (!SDL_HasClipboardText()) return {};
    char* utf8 = SDL_GetClipboardText();
    if (utf8 == nullptr) return {};
    std::string text = utf8_to_cp1252(utf8);
    SDL_free(utf8);
    return text;
}

}  // namespace mirvo::host
