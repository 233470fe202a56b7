// Screen size: the desktop, the choice of back-buffer resolution from the
// resolution list, video mode changes, the settled program size and orientation,
// autoscaling of the reference size and the screen zoom.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mirvo/program.h"

namespace mirvo::runtime {

// Start-up, in the order pre-initialisation runs them.
void ReadDesktopSize();
// The parameter check's choice: the program's window mode, forcing when the boot
// configuration forces a build variant.
void select_resolution(bool windowed);
void SettleProgramSize();

// Chooses a size from the resolution list into the requested parameters; false when
// there is no list or no usable entry.
bool MVI_SelectOptimalResolution(bool windowed, bool forcing);
bool ResolutionSupported(int32_t width, int32_t height, bool windowed);
// Interface slot 23: true when a re-initialisation is now pending.
bool8 SetVideoMode(ParameterBlock parameters);
// Width, height and window mode of the applied parameters back into the requested ones.
void RestoreRequestedMode();
// After the renderer came up or was reset: the native size becomes the back buffer's
// (the applied size), with its orientation, unless the screen buffer has a fixed size.
void follow_back_buffer_size();
// The extension command "AllowAllResolutions": from now on a windowed video mode
// keeps its own size instead of one from the list. Never undone.
void allow_all_resolutions();

// Autoscaling: initialisation and every re-initialisation.
void SetupAutoscale();
// Autoscale factors, then the zoom offsets; after every frame.
void UpdateScreenScaling();
// The zoom of the whole picture around the screen centre.
void SetScreenZoom(float zoom);
// 1 (portrait) when the reference width is at most the reference height, else 4.
int32_t ProgramOrientation();
// Rounds toward zero into the 32-bit range; not-a-number gives 0 (the conversions
// between program coordinates and screen pixels).
int32_t truncate_to_int32(float value);
// Maps a pointer position from screen pixels to program coordinates (autoscale,
// then screen zoom).
void ScreenToProgram(int32_t& x, int32_t& y);

// "PORTRAIT" for 1 and 2, "LANDSCAPE" for 4 and 8, else "UNKNOWN".
const char* orientation_name(int32_t code);

// One entry of a resolution list: a size, or the native size ("*").
struct ResolutionEntry {
    int32_t width = 0;
    int32_t height = 0;
    bool native = false;
};
// The entries looked at: at most 32, none for a list of 512 characters or more.
std::vector<ResolutionEntry> resolution_list_entries(const std::string& list);
// The typical screen of the platform a forced build variant id names.
void typical_fallback_resolution(const std::string& variant_id, int32_t& width, int32_t& height);

}  // namespace mirvo::runtime
