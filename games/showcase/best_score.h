/* Gem Rain's best score, kept as a line of text in the player's folder. */
#ifndef GEM_RAIN_BEST_SCORE_H
#define GEM_RAIN_BEST_SCORE_H

#include "mirvo/mirvo.h"

/* The score stored in `name` ("user://save/best.txt"); 0 when there is none or the
   file does not hold a score. */
int best_score_load(MirvoInterface* mv, const char* name);
/* Writes the score into `name`, making its folder; false (logged) on failure. */
int best_score_save(MirvoInterface* mv, const char* name, int score);

#endif
