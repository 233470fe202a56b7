/* File search: the record FindFiles fills with the relative names it found. */
#ifndef MIRVO_FILE_SEARCH_H
#define MIRVO_FILE_SEARCH_H

#include "records.h"
#include "types.h"

MV_BEGIN_DECLS

/* Provided by the caller; the names and the array are owned by the record and freed
   with FreeFoundFiles. */
struct FoundFiles {
    char** names; /* in search order */
    int32_t count;
};

MV_STATIC_ASSERT(offsetof(FoundFiles, names) == 0, "FoundFiles.names");
MV_STATIC_ASSERT(offsetof(FoundFiles, count) == sizeof(char**), "FoundFiles.count");

#if MV_LAYOUT_32
MV_STATIC_ASSERT(sizeof(FoundFiles) == 8, "FoundFiles is 8 bytes");
MV_STATIC_ASSERT(offsetof(FoundFiles, count) == 4, "FoundFiles.count");
#endif

MV_END_DECLS

#endif
