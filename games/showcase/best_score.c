/* Gem Rain's best score (best_score.h): the file holds the score in decimal digits
   and a line end. Anything else in it counts as no score. */
#include "best_score.h"

#include <stdio.h>
#include <string.h>

/* The largest score the loader accepts; a tenth digit always pushes the value past it. */
#define MAX_SCORE 999999999

/* Reads at most 15 bytes, so the buffer keeps room for the terminator. For example, "42\n" gives
   length 3, the digit loop stops at i = 2 on the line end, and 42 comes back. "42x" stops on 'x'
   and is rejected, and so is a file that starts with a line end (i == 0). */
int best_score_load(MirvoInterface* mv, const char* name) {
    char text[16];
    int32_t length, i;
    long score = 0;
    FileHandle* file = mv->OpenFile(name, MV_FILE_READ);
    if (file == NULL) return 0;
    length = mv->ReadFile(text, (int32_t)sizeof text - 1, file);
    mv->CloseFile(file);
    if (length <= 0) return 0;
    text[length] = '\0';
    for (i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        score = score * 10 + (text[i] - '0');
        /* Stops at the first digit that takes the value past MAX_SCORE: "1000000000" breaks on its
           tenth digit and is refused below. */
        if (score > MAX_SCORE) break;
    }
    if (i == 0 || score > MAX_SCORE || (i < length && text[i] != '\n' && text[i] != '\r')) {
        mv->Log(MV_LEVEL_WARNING, "gem rain: '%s' holds no score; starting from 0", name);
        return 0;
    }
    return (int)score;
}

/* The folder part of `name`: everything before its last slash. */
static int folder_of(const char* name, char* folder, size_t size) {
    const char* slash = strrchr(name, '/');
    const size_t length = slash != NULL ? (size_t)(slash - name) : 0;
    if (length == 0 || length >= size) return 0;
    memcpy(folder, name, length);
    folder[length] = '\0';
    return 1;
}

int best_score_save(MirvoInterface* mv, const char* name, int score) {
    char folder[256], text[16];
    int length, written;
    FileHandle* file;
    if (folder_of(name, folder, sizeof folder) && !mv->CreateDir(folder)) {
        mv->Log(MV_LEVEL_WARNING,
                "gem rain: cannot make the folder '%s'; the best score is not kept", folder);
        return 0;
    }
    file = mv->OpenFile(name, MV_FILE_WRITE);
    if (file == NULL) {
        mv->Log(MV_LEVEL_WARNING, "gem rain: cannot write '%s'; the best score is not kept", name);
        return 0;
    }
    /* A negative score is written as 0. The text is at most 11 digits and a line end, which fits
       the 16 bytes. */
    length = snprintf(text, sizeof text, "%d\n", score < 0 ? 0 : score);
    written = mv->WriteFile(text, length, file);
    mv->CloseFile(file);
    /* A short write counts as failure even though the file opened. */
    if (written != length) {
        mv->Log(MV_LEVEL_WARNING, "gem rain: writing '%s' failed; the best score may be lost",
                name);
        return 0;
    }
    mv->Print("gem rain: best score %d kept in '%s'", score, name);
    return 1;
}
