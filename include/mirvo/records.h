/* The records named by the core interface table. Records handed out only by address
   are declared here by name; their layouts live with the code that owns them. Records
   passed or returned by value, and those whose storage the caller provides (Vertex,
   Matrix), are complete here. */
#ifndef MIRVO_RECORDS_H
#define MIRVO_RECORDS_H

#include "levels.h"
#include "program.h" /* ParameterBlock, taken whole by SetVideoMode */
#include "types.h"

MV_BEGIN_DECLS

/* Reached only through pointers the core hands out. */
typedef struct Bitmap Bitmap;         /* image record, completed in bitmap.h */
typedef struct Font Font;             /* font with its glyph table */
typedef struct Sound Sound;           /* sound table entry */
typedef struct Shader Shader;         /* shader table entry */
typedef struct Mutex Mutex;           /* recursive named lock */
typedef struct FileHandle FileHandle; /* open file, completed in file.h */

/* Provided by the caller and filled in by the core; completed with the file-system code. */
typedef struct HttpBuffer HttpBuffer; /* response of HttpRequest */
typedef struct FoundFiles FoundFiles; /* names listed by FindFiles */

/* Local calendar time, returned by value by GetLocalDateTime. */
typedef struct LocalDateTime {
    int32_t year;   /* four digits */
    int32_t month;  /* 1 to 12 */
    int32_t day;    /* 1 to 31 */
    int32_t hour;   /* 0 to 23 */
    int32_t minute; /* 0 to 59 */
    int32_t second; /* 0 to 59 */
} LocalDateTime;

/* The drawing vertex, laid out as the renderer's vertex buffers hold it. The colour
   bytes are B, G, R, A or R, G, B, A, whichever the renderer asks for. */
typedef struct Vertex {
    float x;
    float y;
    float z;
    uint32_t colour;
    float u;
    float v;
} Vertex;

/* A 4x4 transform, row by row: element [row * 4 + column]. Points are transformed as
   M x (x, y, z, 1), so the translation sits in elements 3, 7 and 11. */
typedef struct Matrix {
    float m[16];
} Matrix;

/* Routine of a thread started by CreateThread. */
typedef void (*ThreadRoutine)(void* argument);

/* A vertex filter: called with the vertices about to be drawn, their count, and the
   user data it was pushed with; it may change the vertices in place. */
typedef void (*VertexFilterCallback)(Vertex* vertices, int32_t vertex_count, void* user_data);

MV_STATIC_ASSERT(sizeof(LocalDateTime) == 24, "LocalDateTime is six int32");
MV_STATIC_ASSERT(sizeof(Vertex) == 24, "Vertex is 24 bytes");
MV_STATIC_ASSERT(offsetof(Vertex, colour) == 12, "Vertex.colour");
MV_STATIC_ASSERT(offsetof(Vertex, u) == 16, "Vertex.u");
MV_STATIC_ASSERT(offsetof(Vertex, v) == 20, "Vertex.v");
MV_STATIC_ASSERT(sizeof(Matrix) == 64, "Matrix is 16 floats");

MV_END_DECLS

#endif
