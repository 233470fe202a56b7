/* Open files: the FileHandle that OpenFile returns, the InnerFile object behind it
   and the FileOpener back ends that produce inner files. Objects are a pointer to a
   table of operations, each operation called with the object first. */
#ifndef MIRVO_FILE_H
#define MIRVO_FILE_H

#include "records.h"
#include "types.h"

MV_BEGIN_DECLS

typedef struct InnerFile InnerFile;
typedef struct FileOpener FileOpener;

/* Seek origins. */
#define MV_SEEK_SET 0
#define MV_SEEK_CUR 1
#define MV_SEEK_END 2

/* Operations of an open file, in slot order. */
typedef struct InnerFileOps {
    void (*destroy)(InnerFile* self, bool8 delete_object);               /* 0 */
    bool8 (*seek)(InnerFile* self, int32_t offset, int32_t origin);      /* 1: true on success */
    int32_t (*tell)(InnerFile* self);                                    /* 2 */
    int32_t (*size)(InnerFile* self);                                    /* 3 */
    const char* (*name)(InnerFile* self);                                /* 4 */
    void (*flush)(InnerFile* self);                                      /* 5 */
    int32_t (*read)(InnerFile* self, void* buffer, int32_t length);      /* 6: bytes read */
    int32_t (*write)(InnerFile* self, const void* data, int32_t length); /* 7: bytes written */
    void (*close)(InnerFile* self); /* 8: releases everything and frees the object */
} InnerFileOps;

struct InnerFile {
    const InnerFileOps* ops;
};

/* The record OpenFile returns. The name is owned by the inner file; the size is the
   file's size when it was opened. */
struct FileHandle {
    const char* name;
    int32_t size;
    InnerFile* inner;
};

/* Operations of a file opener, in slot order. */
typedef struct FileOpenerOps {
    void (*destroy)(FileOpener* self, bool8 delete_object); /* 0 */
    /* 1: an inner file, or null when the opener does not serve the name or mode */
    InnerFile* (*open)(FileOpener* self, const char* name, const char* mode);
    bool8 (*reserved)(FileOpener* self);   /* 2: answers true; never called by the core */
    void (*release)(FileOpener* self);     /* 3: drops what the opener keeps; once, at shutdown */
    bool8 (*searchable)(FileOpener* self); /* 4: takes part in search-path lookups */
} FileOpenerOps;

struct FileOpener {
    const FileOpenerOps* ops;
};

#define MV_FILE_CHECK_SLOT(Type, field, slot)                         \
    MV_STATIC_ASSERT(offsetof(Type, field) == (slot) * sizeof(void*), \
                     #Type "." #field " is slot " #slot)

MV_FILE_CHECK_SLOT(InnerFileOps, destroy, 0);
MV_FILE_CHECK_SLOT(InnerFileOps, seek, 1);
MV_FILE_CHECK_SLOT(InnerFileOps, tell, 2);
MV_FILE_CHECK_SLOT(InnerFileOps, size, 3);
MV_FILE_CHECK_SLOT(InnerFileOps, name, 4);
MV_FILE_CHECK_SLOT(InnerFileOps, flush, 5);
MV_FILE_CHECK_SLOT(InnerFileOps, read, 6);
MV_FILE_CHECK_SLOT(InnerFileOps, write, 7);
MV_FILE_CHECK_SLOT(InnerFileOps, close, 8);
MV_STATIC_ASSERT(sizeof(InnerFileOps) == 9 * sizeof(void*), "InnerFileOps has 9 slots");
MV_FILE_CHECK_SLOT(FileOpenerOps, destroy, 0);
MV_FILE_CHECK_SLOT(FileOpenerOps, open, 1);
MV_FILE_CHECK_SLOT(FileOpenerOps, reserved, 2);
MV_FILE_CHECK_SLOT(FileOpenerOps, release, 3);
MV_FILE_CHECK_SLOT(FileOpenerOps, searchable, 4);
MV_STATIC_ASSERT(sizeof(FileOpenerOps) == 5 * sizeof(void*), "FileOpenerOps has 5 slots");
MV_STATIC_ASSERT(offsetof(FileHandle, name) == 0, "FileHandle.name");
MV_STATIC_ASSERT(offsetof(FileHandle, size) < offsetof(FileHandle, inner), "FileHandle order");

#undef MV_FILE_CHECK_SLOT

#if MV_LAYOUT_32
MV_STATIC_ASSERT(sizeof(FileHandle) == 12, "FileHandle is 12 bytes");
MV_STATIC_ASSERT(offsetof(FileHandle, size) == 4, "FileHandle.size");
MV_STATIC_ASSERT(offsetof(FileHandle, inner) == 8, "FileHandle.inner");
MV_STATIC_ASSERT(sizeof(InnerFileOps) == 36, "InnerFileOps is 36 bytes");
MV_STATIC_ASSERT(sizeof(FileOpenerOps) == 20, "FileOpenerOps is 20 bytes");
MV_STATIC_ASSERT(sizeof(InnerFile) == 4 && sizeof(FileOpener) == 4,
                 "objects start with their table");
#endif

MV_END_DECLS

#endif
