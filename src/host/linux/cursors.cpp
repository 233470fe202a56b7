// Cursors: SDL's system cursors where SDL has the shape, small pictures of our
// own for the pointing finger, the pipette, the up arrow and help.
#include <SDL.h>

#include <array>
#include <cstring>

#include "host/linux/linux_host.h"

namespace mirvo::host {

namespace {

// 16x16 pictures: 'X' black, '.' white, ' ' transparent. Hot spot given apart.
struct CursorPicture {
    // Each row needs 16 characters, because the builder reads exactly 16 from every row.
    const char* rows[16];
    int hot_x, hot_y;
};

// Hot spot (5, 0): the fingertip, in the top row.
constexpr CursorPicture kFinger = {{
    "     XX         ", "    X..X        ", "    X..X        ", "    X..X        ",
    "    X..XXX      ", "    X..X..XXX   ", "XX  X..X..X..XX ", "X..XX........X.X",
    "X...X..........X", " X.............X", "  X............X", "  X...........X ",
    "   X..........X ", "    X........X  ", "     X.......X  ", "     XXXXXXXXX  "}, 5, 0};

// Hot spot (0, 15): the lower left corner, beside the pipette's tip.
constexpr CursorPicture kPipette = {{
    "            XXX ", "           X...X", "          X....X", "        XXX...X ",
    "        X.X..X  ", "       X...XX   ", "      X...X.X   ", "     X...X  X   ",
    "    X...X       ", "   X...X        ", "  X...X         ", " X...X          ",
    " X..X           ", "X.XX            ", "XX              ", "                "}, 0, 15};

// Hot spot (7, 0): the arrow's point, in the top row.
constexpr CursorPicture kUpArrow = {{
    "       X        ", "      X.X       ", "     X...X      ", "    X.....X     ",
    "   X.......X    ", "  XXXX...XXXX   ", "     X...X      ", "     X...X      ",
    "     X...X      ", "     X...X      ", "     X...X      ", "     X...X      ",
    "     X...X      ", "     X...X      ", "     XXXXX      ", "                "}, 7, 0};

// Hot spot (0, 0): the arrow's tip, at the top left corner.
constexpr CursorPicture kHelp = {{
    "X               ", "XX       XXXX   ", "X.X     X....X  ", "X..X   X..XX..X ",
    "X...X  X..XX..X ", "X....X    X..X  ", "X.....X  X..X   ", "X......X X..X   ",
    "X.......X X.X   ", "X....XXXXXXXX   ", "X.XX..X  X..X   ", "XX X..X  X..X   ",
    "X   X..X XXXX   ", "    X..X        ", "     XX         ", "                "}, 0, 0};

// Packs the picture into SDL's 1-bit format: two bytes per row, with the most significant bit
// leftmost. 'X' sets both data and mask (black), '.' sets only the mask (white), and a space sets
// neither (transparent). Example: x = 10 on row 3 goes to byte 3*2+1 = 7, bit 0x80 >> 2 = 0x20.
SDL_Cursor* make_picture_cursor(const CursorPicture& picture) {
    Uint8 data[32] = {};
    Uint8 mask[32] = {};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            char c = picture.rows[y][x];
            int byte = y * 2 + x / 8;
            Uint8 bit = static_cast<Uint8>(0x80 >> (x % 8));
            if (c == 'X') {
                data[byte] |= bit;
                mask[byte] |= bit;
            } else if (c == '.') {
                mask[byte] |= bit;
            }
        }
    }
    return SDL_CreateCursor(data, mask, 16, 16, picture.hot_x, picture.hot_y);
}

}  // namespace

CursorHandle LinuxHost::create_cursor(CursorShape shape) {
    // Without video no cursor is made and null comes back, which show_cursor would take as hiding
    // the pointer.
    if (!video_started_) return nullptr;
    SDL_Cursor* cursor = nullptr;
    switch (shape) {
        case CursorShape::Arrow: cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW); break;
        case CursorShape::FingerPoint: cursor = make_picture_cursor(kFinger); break;
        case CursorShape::SamplePipet: cursor = make_picture_cursor(kPipette); break;
        case CursorShape::IBeam: cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_IBEAM); break;
        case CursorShape::Wait: cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT); break;
        case CursorShape::Cross: cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR); break;
        case CursorShape::UpArrow: cursor = make_picture_cursor(kUpArrow); break;
        case CursorShape::SizeNWSE: cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENWSE); break;
        case CursorShape::SizeNESW: cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENESW); break;
        case CursorShape::SizeWE: cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE); break;
        case CursorShape::SizeNS: cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZENS); break;
        case CursorShape::SizeAll: cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEALL); break;
        case CursorShape::No: cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_NO); break;
        case CursorShape::Help: cursor = make_picture_cursor(kHelp); break;
    }
    // The handle given out is the SDL cursor itself, and cursors_ keeps each cursor the host
    // makes. A null from SDL is not recorded and reaches the caller as is.
    if (cursor != nullptr) cursors_.push_back(cursor);
    return cursor;
}

// Null hides the pointer. Any other handle is made current and shown again, so showing after
// hiding needs no separate call.
void LinuxHost::show_cursor(CursorHandle cursor) {
    if (!video_started_) return;
    if (cursor == nullptr) {
        // Hides the pointer without changing the current cursor; the next non-null handle makes it
        // visible again.
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_SetCursor(static_cast<SDL_Cursor*>(cursor));
    SDL_ShowCursor(SDL_ENABLE);
}

}  // namespace mirvo::host
