/* DesktopInfo: the screen the program is shown on. Back ends reach it through the
   core context (CoreContext.desktop); it lives as long as the core. */
#ifndef MIRVO_DESKTOP_H
#define MIRVO_DESKTOP_H

#include "types.h"

MV_BEGIN_DECLS

/* Orientation codes of device_orientation (and of the program's orientation). */
#define MV_ORIENTATION_PORTRAIT 1          /* upright */
#define MV_ORIENTATION_PORTRAIT_FLIPPED 2  /* turned by 180 degrees */
#define MV_ORIENTATION_LANDSCAPE_LEFT 4    /* turned by -90 degrees */
#define MV_ORIENTATION_LANDSCAPE_RIGHT 8   /* turned by 90 degrees */

/* Who writes what. The core owns the record; back ends only read it.
   - screen_width, screen_height: the desktop, read once at start-up.
   - native_width, native_height: the size of the screen buffer (the back buffer)
     the program is shown in. The core settles them at start-up and keeps them
     current: after every renderer initialisation and every reset that a change of
     video mode brings, it writes the size the renderer accepted, and
     device_orientation with it (1 when narrower than high, else 4). Autoscaling,
     the screen zoom and the frame's centring follow these values.
   - fixed_resolution: the core clears it and never sets it. While it is set the
     core leaves the native size as it stands after start-up. */
typedef struct DesktopInfo {
    int32_t native_width; /* 0 while not known */
    int32_t native_height;
    bool8 fixed_resolution; /* the screen buffer has a fixed size the program is fitted to */
    uint8_t unused_9[3];
    int32_t device_orientation; /* MV_ORIENTATION_*; 0 before the size is settled */
    int32_t screen_width;       /* desktop size in pixels */
    int32_t screen_height;
} DesktopInfo;

MV_STATIC_ASSERT(sizeof(DesktopInfo) == 24, "DesktopInfo is 24 bytes");
#if MV_LAYOUT_32
MV_STATIC_ASSERT(offsetof(DesktopInfo, native_height) == 4, "DesktopInfo.native_height");
MV_STATIC_ASSERT(offsetof(DesktopInfo, fixed_resolution) == 8, "DesktopInfo.fixed_resolution");
MV_STATIC_ASSERT(offsetof(DesktopInfo, device_orientation) == 12,
                 "DesktopInfo.device_orientation");
MV_STATIC_ASSERT(offsetof(DesktopInfo, screen_width) == 16, "DesktopInfo.screen_width");
MV_STATIC_ASSERT(offsetof(DesktopInfo, screen_height) == 20, "DesktopInfo.screen_height");
#endif

MV_END_DECLS

#endif
