// The advertisement placeholder developers see in place of a real advertisement:
// one area at a time, shown by the ad commands and drawn by the frame.
#pragma once

#include <cstdint>
#include <string>

namespace mirvo::services {

struct AdArea {
    int32_t x = 0, y = 0, width = 0, height = 0;  // program coordinates
    std::string name;                             // the text the program gave
    bool touched = false;  // the pointer's left button was down while it was shown
    bool close = false;    // a full-screen one: the left button dismisses it
};

// Replaces the area shown (if any) with this one.
void show_ad(const AdArea& area);
void hide_ad();
// The area shown; null when none. The frame marks it touched through this pointer.
AdArea* shown_ad();
bool showing_fullscreen_ad();

}  // namespace mirvo::services
