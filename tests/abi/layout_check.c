/* Compiled as C and C++, natively and with -m32: the headers' own assertions check
   the published 32-bit layout; the ones here check that the 64-bit layout keeps the
   same fields in the same order. */
#include "mirvo/mirvo.h"

#if !MV_LAYOUT_32
MV_STATIC_ASSERT(offsetof(ProgramInterface, core) < offsetof(ProgramInterface, width), "order");
MV_STATIC_ASSERT(offsetof(ProgramInterface, width) % 8 == 0, "the parameter block is aligned");
MV_STATIC_ASSERT(offsetof(ProgramInterface, reserved) < offsetof(ProgramInterface, init), "order");
MV_STATIC_ASSERT(offsetof(CoreEvent, arg) == 8 && sizeof(((CoreEvent*)0)->arg) == 8,
                 "event arguments hold a whole pointer");
MV_STATIC_ASSERT(offsetof(CoreEvent, x) < offsetof(CoreEvent, y), "order");
MV_STATIC_ASSERT(sizeof(MirvoInterface) == 128 * 8, "128 pointer-sized entries");
MV_STATIC_ASSERT(offsetof(Sound, source_path) < offsetof(Sound, imp_defaults) &&
                     offsetof(Sound, memory_bytes) < offsetof(Sound, imp_data),
                 "order");
#endif

/* The named input codes and argument values stand where the tables put them. */
MV_STATIC_ASSERT(MV_GAMEPAD_CODE(1, MV_GAMEPAD_BUTTON_A) == 890, "pad 1's A");
MV_STATIC_ASSERT(MV_GAMEPAD_CODE(3, MV_GAMEPAD_DPAD_UP) == 1002, "pad 3's d-pad up");
MV_STATIC_ASSERT(MV_KEY_F1 + 9 == 121 && MV_KEY_A + 25 == 'Z', "F10, Z");
MV_STATIC_ASSERT(MV_RAW_MOUSE_BUTTON(2, 1) == 571 && MV_MOUSE_BUTTON(2) == 512, "mouse rows");
MV_STATIC_ASSERT(MV_CLEAR_RGB(0x12, 0x34, 0x56) == 0x123456u, "clear colour");
MV_STATIC_ASSERT(MV_PATH_RESOURCES == 3 && MV_BLEND_PREMULTIPLIED == 4, "kinds and modes");

/* A program written in C can fill its record and call through the table. */
static bool8 check_init(void) { return 1; }

int use_headers(ProgramInterface* prog);
int use_headers(ProgramInterface* prog) {
    prog->api_version = MV_API_VERSION;
    prog->init = check_init;
    prog->parameters.width = 640;
    prog->core->Print("%d x %d", prog->width, prog->height);
    prog->core->Log(MV_LEVEL_WARNING, "level %d", MV_LOCK_PRINT);
    return prog->core->ShaderTable != 0;
}

#if !MV_LAYOUT_32
MV_STATIC_ASSERT(offsetof(Bitmap, ref_count) < offsetof(Bitmap, cache_mode), "order");
MV_STATIC_ASSERT(offsetof(Bitmap, lock) % 8 == 0 && offsetof(Bitmap, pixels) % 8 == 0,
                 "pointers are naturally aligned");
MV_STATIC_ASSERT(offsetof(Bitmap, frame_rate) < offsetof(Bitmap, hw), "order");
MV_STATIC_ASSERT(offsetof(BitmapHardwareData, renderer_data) % 8 == 0, "aligned handle");
#endif
/* A program reads the response and search records directly. */
int use_records(HttpBuffer* response, FoundFiles* found);
int use_records(HttpBuffer* response, FoundFiles* found) {
    return response->size + response->total + found->count + MV_HTTP_REQUEST_HEAD;
}

#if !MV_LAYOUT_32
MV_STATIC_ASSERT(offsetof(Glyph, advance) < offsetof(Glyph, kerning), "order");
MV_STATIC_ASSERT(offsetof(Glyph, kerning) % 8 == 0 && offsetof(Glyph, image) % 8 == 0, "aligned");
MV_STATIC_ASSERT(offsetof(Font, utf8) < offsetof(Font, base), "order");
MV_STATIC_ASSERT(offsetof(Font, glyph_count) < offsetof(Font, atlas), "order");
MV_STATIC_ASSERT(offsetof(Font, atlas) < offsetof(Font, scale), "order");
#endif
