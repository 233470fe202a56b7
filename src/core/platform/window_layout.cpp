// The window's style and centred position, computed without a display.
#include "platform/window_layout.h"

namespace mirvo::platform {

host::WindowSpec layout_window(int32_t width, int32_t height, bool windowed,
                               const host::ScreenSize& screen, const host::FrameMetrics& frame) {
    host::WindowSpec spec;
    spec.client_width = width;
    spec.client_height = height;
    if (!windowed) {
        spec.fullscreen = true;
        spec.borderless = true;
        spec.x = screen.x;  // on that display
        spec.y = screen.y;
        return spec;
    }
    spec.borderless = screen.height <= height;
    spec.maximise_box = !spec.borderless && (width >= 640 || height >= 480);
    int32_t outer_width = spec.borderless ? width : width + 2 * frame.frame_width;
    int32_t outer_height = spec.borderless ? height : height + frame.caption_height + 2 * frame.frame_height;
    spec.x = (screen.width - outer_width) / 2;  // rounded toward zero
    spec.y = (screen.height - outer_height) / 2;
    if (spec.y < 0) spec.y -= frame.caption_height / 2;
    // Centred on the display, wherever it lies on the desktop.
    spec.x += screen.x;
    spec.y += screen.y;
    return spec;
}

}  // namespace mirvo::platform
