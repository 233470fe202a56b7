/* hello's animation from a bitmap sequence (hello_sequence.c). */
#ifndef HELLO_SEQUENCE_H
#define HELLO_SEQUENCE_H

#include "mirvo/mirvo.h"

/* Gets the dial sequence: built from data/dial0000.png ... on the first run and
   kept as data/dial.bms, read from that file on every later run. */
void hello_sequence_init(MirvoInterface* core);
/* Draws the frame the clock has reached. */
void hello_sequence_draw(float seconds);

#endif
