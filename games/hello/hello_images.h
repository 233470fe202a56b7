/* hello's pictures (hello_images.c). */
#ifndef HELLO_IMAGES_H
#define HELLO_IMAGES_H

#include "mirvo/mirvo.h"

/* Gets the pictures and starts the worker that loads the panorama. */
void hello_images_init(MirvoInterface* core);
/* Waits until the worker has the panorama (runs with a frame count are repeatable). */
void hello_images_wait(void);
/* Draws into the render target; before the screen is drawn. */
void hello_images_prepare(float seconds);
/* Draws the pictures on the canvas; after the panels, before the rest. */
void hello_images_draw(float seconds);
void hello_images_exit(void);

#endif
