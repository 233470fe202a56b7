/* hello's text (hello_text.c). */
#ifndef HELLO_TEXT_H
#define HELLO_TEXT_H

#include "mirvo/mirvo.h"

/* Gets the fonts: made from their descriptions in data/fonts/ on the first run. */
void hello_text_init(MirvoInterface* core);
/* Draws the title, the paragraph, the caption and the greeting line on the canvas. */
void hello_text_draw(float seconds);

#endif
