/* hello's dial: a bitmap sequence whose eight frames (one of them a repeat of the
   first, which the engine stores once) share one atlas texture. Each frame is shown
   with SetBitmapFrame and drawn like any bitmap. */
#include "hello_sequence.h"

#include <stddef.h>

static MirvoInterface* mv;
static Bitmap* dial;

#define DIAL_FRAMES_PER_SECOND 6.0f

void hello_sequence_init(MirvoInterface* core) {
    mv = core;
    /* Sequence files live in the data folder of the resources, where the engine
       writes the one it builds: sequences are named from there. */
    mv->AddSearchPath("res://data/", 0);
    dial = mv->GetBitmap("dial.bms");
}

void hello_sequence_draw(float seconds) {
    if (dial == NULL || dial->frame_count <= 0) return;
    mv->SetBitmapFrame(dial, (int32_t)(seconds * DIAL_FRAMES_PER_SECOND));
    mv->SetColor(1.0f, 1.0f, 1.0f);
    mv->DrawBitmapRotated(dial, 437.0f, 392.0f, 0.0f, 1.25f);
}
