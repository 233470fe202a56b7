// The advertisement placeholder drawn over the program's picture in developer mode.
#pragma once

namespace mirvo::render {

// Draws the area the ad commands asked for, in program coordinates; a press of the
// pointer's left button dismisses a full-screen one instead.
void draw_ad_placeholder();

}  // namespace mirvo::render
