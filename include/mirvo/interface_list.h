/* The core interface table, written once: one line per entry, in table order.
   Each line is MV_ENTRY(index, Name, result type, (parameters)). Every user of the
   list (the MirvoInterface struct, the core's table builder, the placeholders for
   operations not built yet) is generated from it, so no entry can go missing or
   move. Entry 127 is data, the address of the shader sub-table (MV_SHADER_ENTRY).

   Entries 41 and 42 are the same operations as 39 (SeekFile) and 38 (TellFile). A
   struct cannot hold two fields of one name, so their lines carry the names SeekFile2
   and TellFile2; MV_INTERFACE_ALIASES pairs each with the entry whose operation it
   holds, for the table builder and for checks that the two entries compare equal. */
#ifndef MIRVO_INTERFACE_LIST_H
#define MIRVO_INTERFACE_LIST_H

#include "records.h"

/* The count is written out rather than derived from MV_INTERFACE_ENTRIES, so it works as a
   cross-check. interface.h asserts that MirvoInterface, made of the listed fields plus the
   trailing ShaderTable pointer, is exactly this many pointer-sized slots. The list has indices 0
   to 126, which is 127 fields, and ShaderTable adds the 128th at offset 127 * sizeof(void*). On
   the 32-bit layout that gives 128 * 4 = 512 bytes, with ShaderTable at 508. Adding or removing a
   list line without changing this number makes the size assertion fail at compile time. */
#define MV_INTERFACE_ENTRY_COUNT 128 /* 127 operations and the shader sub-table */
/* This is the slot count of the shader sub-table that entry 127 points to. It must match the
   MV_SHADER_ENTRIES list below, which has indices 0 to 4. interface.h asserts that
   sizeof(MirvoShaderTable) equals this count times sizeof(void*), which is 5 * 4 = 20 bytes on the
   32-bit layout. A per-entry check also pins each shader operation to offset index *
   sizeof(void*). A new shader line therefore needs the next free index and a matching increase
   here, or compilation stops. */
#define MV_SHADER_ENTRY_COUNT 5

/* Hand-aligned: the formatter would read "Type* name" here as a product. */
/* clang-format off */
#define MV_INTERFACE_ENTRIES(MV_ENTRY)                                                            \
    /* log */                                                                                     \
    MV_ENTRY(0, Print, int32_t, (const char* format, ...))                                        \
    MV_ENTRY(1, Log, int32_t, (LogLevel level, const char* format, ...))                          \
    MV_ENTRY(2, Popup, int32_t, (LogLevel level, const char* format, ...))                        \
    /* time, threads and mutexes */                                                               \
    MV_ENTRY(3, Sleep, void, (int32_t milliseconds))                                              \
    MV_ENTRY(4, GetTime, uint32_t, (void))                                                        \
    MV_ENTRY(5, GetEpochTime, int32_t, (void))                                                    \
    MV_ENTRY(6, GetLocalDateTime, LocalDateTime, (void))                                          \
    MV_ENTRY(7, GetMutex, Mutex*, (const char* name))                                             \
    MV_ENTRY(8, DestroyMutex, void, (Mutex* mutex))                                               \
    MV_ENTRY(9, LockMutex, void, (Mutex* mutex))                                                  \
    MV_ENTRY(10, UnlockMutex, void, (Mutex* mutex))                                               \
    MV_ENTRY(11, CreateThread, void*,                                                             \
             (const char* name, ThreadRoutine routine, void* argument, int32_t flags))            \
    MV_ENTRY(12, GetThreadId, uint32_t, (void))                                                   \
    MV_ENTRY(13, IsMainThread, bool8, (void))                                                     \
    MV_ENTRY(14, LockMainLoop, void, (void))                                                      \
    MV_ENTRY(15, UnlockMainLoop, void, (void))                                                    \
    /* fonts */                                                                                   \
    MV_ENTRY(16, GetFont, Font*, (const char* name))                                              \
    MV_ENTRY(17, LoadFont, Font*, (const char* name))                                             \
    MV_ENTRY(18, RecreateFontAtlas, bool8, (Font* font))                                          \
    MV_ENTRY(19, ReleaseFont, void, (Font* font))                                                 \
    MV_ENTRY(20, SaveFont, bool8, (Font* font, const char* path))                                 \
    /* window, run control, extension commands */                                                 \
    MV_ENTRY(21, SetMouseCursor, void*, (const char* name))                                       \
    MV_ENTRY(22, Quit, void, (void))                                                              \
    MV_ENTRY(23, SetVideoMode, bool8, (ParameterBlock parameters))                                \
    MV_ENTRY(24, ExtensionCommand, const char*, (const char* name, const char* argument))         \
    /* paths and search paths */                                                                  \
    MV_ENTRY(25, GetPath, const char*, (int32_t kind, const char* format, ...))                   \
    MV_ENTRY(26, GetPathEx, char*,                                                                \
             (char* buffer, int32_t buffer_size, int32_t kind, const char* format, ...))          \
    MV_ENTRY(27, CreateDir, bool8, (const char* name))                                            \
    MV_ENTRY(28, AddSearchPath, void, (const char* name, bool8 first))                            \
    MV_ENTRY(29, RemoveSearchPath, void, (const char* name))                                      \
    MV_ENTRY(30, GetSearchPath, const char*, (int32_t index))                                     \
    MV_ENTRY(31, GetSearchPathCount, int32_t, (void))                                             \
    MV_ENTRY(32, DeleteFile, bool8, (const char* name))                                           \
    /* files */                                                                                   \
    MV_ENTRY(33, OpenFile, FileHandle*, (const char* name, const char* mode))                     \
    MV_ENTRY(34, CloseFile, void, (FileHandle* file))                                             \
    MV_ENTRY(35, ReadFile, int32_t, (void* buffer, int32_t length, FileHandle* file))             \
    MV_ENTRY(36, WriteFile, int32_t, (const void* data, int32_t length, FileHandle* file))        \
    MV_ENTRY(37, FlushFile, void, (FileHandle* file))                                             \
    MV_ENTRY(38, TellFile, int32_t, (FileHandle* file))                                           \
    MV_ENTRY(39, SeekFile, bool8, (FileHandle* file, int32_t offset, int32_t origin))             \
    MV_ENTRY(40, ReadFileByte, int32_t, (FileHandle* file))                                       \
    /* 41 and 42 hold the same operations as 39 and 38 */                                         \
    MV_ENTRY(41, SeekFile2, bool8, (FileHandle* file, int32_t offset, int32_t origin))            \
    MV_ENTRY(42, TellFile2, int32_t, (FileHandle* file))                                          \
    MV_ENTRY(43, ReadFileItems, int32_t,                                                          \
             (void* buffer, int32_t item_size, int32_t item_count, FileHandle* file))             \
    MV_ENTRY(44, WriteFileItems, int32_t,                                                         \
             (const void* data, int32_t item_size, int32_t item_count, FileHandle* file))         \
    /* file search and HTTP */                                                                    \
    MV_ENTRY(45, FindFiles, bool8,                                                                \
             (FoundFiles* result, const char* folder, const char* wildcard, bool8 recurse))       \
    MV_ENTRY(46, FreeFoundFiles, void, (FoundFiles* files))                                       \
    MV_ENTRY(47, HttpRequest, int32_t,                                                            \
             (int32_t kind, const char* url, const char* content_type, const void* body,          \
              int32_t body_length, HttpBuffer* buffer, const int32_t* cancel))                    \
    MV_ENTRY(48, InitHttpBuffer, void, (HttpBuffer* buffer, int32_t size))                        \
    MV_ENTRY(49, FreeHttpBuffer, void, (HttpBuffer* buffer))                                      \
    /* input state */                                                                             \
    MV_ENTRY(50, GetInputState, int32_t, (int32_t code))                                          \
    MV_ENTRY(51, SetInputState, void, (int32_t code, int32_t state))                              \
    MV_ENTRY(52, GetInputValue, float, (int32_t code))                                            \
    MV_ENTRY(53, SetInputValue, void, (int32_t code, float value))                                \
    /* sounds and music */                                                                        \
    MV_ENTRY(54, GetSound, Sound*, (const char* name))                                            \
    MV_ENTRY(55, LoadSound, Sound*, (const char* name))                                           \
    MV_ENTRY(56, GetSoundEx, Sound*, (const char* name, int32_t mode))                            \
    MV_ENTRY(57, ReleaseSound, void, (Sound* sound))                                              \
    MV_ENTRY(58, SetSoundCacheMode, void, (Sound* sound, int32_t mode))                           \
    MV_ENTRY(59, SoundImpOp7, int32_t, (int32_t word))                                            \
    MV_ENTRY(60, PlaySound, int32_t, (Sound* sound, int32_t word1, int32_t word2, int32_t word3)) \
    MV_ENTRY(61, SoundImpOp9, void, (int32_t handle))                                             \
    MV_ENTRY(62, SoundImpOp10, void, (int32_t handle, int32_t word))                              \
    MV_ENTRY(63, SoundImpOp11, void, (int32_t handle, int32_t word))                              \
    MV_ENTRY(64, SoundImpOp12, void, (int32_t handle, int32_t word))                              \
    MV_ENTRY(65, SoundImpOp13, void, (int32_t handle, int32_t word))                              \
    MV_ENTRY(66, SoundImpOp14, void, (int32_t handle, int32_t word))                              \
    MV_ENTRY(67, SoundImpOp15, bool8, (int32_t handle))                                           \
    MV_ENTRY(68, SoundImpOp16, int32_t, (int32_t handle))                                         \
    MV_ENTRY(69, SoundImpOp17, void, (int32_t handle, float value, int32_t word))                 \
    MV_ENTRY(70, SoundImpOp17Fixed, void, (int32_t handle, int32_t word))                         \
    MV_ENTRY(71, PlayMusic, void, (Sound* sound, float volume, float fade_in_seconds))            \
    MV_ENTRY(72, StopMusic, void, (float fade_out_seconds))                                       \
    MV_ENTRY(73, SoundImpOp20, void, (int32_t word))                                              \
    MV_ENTRY(74, SetMusicLooping, void, (bool8 looping))                                          \
    MV_ENTRY(75, GetPlayingMusic, Sound*, (void))                                                 \
    MV_ENTRY(76, SlideMusicVolume, void, (float target_volume, float seconds))                    \
    /* transforms and vertex filters */                                                           \
    MV_ENTRY(77, PushTransform, int32_t, (const Matrix* matrix))                                  \
    MV_ENTRY(78, PopTransform, void, (void))                                                      \
    MV_ENTRY(79, GetTransform, Matrix*, (Matrix* out))                                            \
    MV_ENTRY(80, PushVertexFilter, void, (VertexFilterCallback callback, void* user_data))        \
    MV_ENTRY(81, PopVertexFilter, void, (void))                                                   \
    MV_ENTRY(82, RemoveVertexFilter, bool8, (VertexFilterCallback callback, void* user_data))     \
    MV_ENTRY(83, ApplyVertexFilters, void, (Vertex* vertex))                                      \
    /* bitmaps */                                                                                 \
    MV_ENTRY(84, GetBitmap, Bitmap*, (const char* name))                                          \
    MV_ENTRY(85, GetBitmapEx, Bitmap*, (const char* name, int32_t flags))                         \
    MV_ENTRY(86, LoadBitmap, Bitmap*, (const char* name, int32_t flags))                          \
    MV_ENTRY(87, ReleaseBitmap, void, (Bitmap* bitmap))                                           \
    MV_ENTRY(88, SaveBitmap, bool8, (Bitmap* bitmap, const char* path, int32_t quality))          \
    MV_ENTRY(89, RefreshBitmap, void, (Bitmap* bitmap))                                           \
    MV_ENTRY(90, ResizeBitmap, bool8, (Bitmap* bitmap, int32_t width, int32_t height))            \
    MV_ENTRY(91, SetBitmapCacheMode, void, (Bitmap* bitmap, int32_t flags))                       \
    MV_ENTRY(92, CreateBitmap, Bitmap*,                                                           \
             (const char* name, int32_t width, int32_t height, int32_t kind))                     \
    MV_ENTRY(93, SetBitmapFrame, void, (Bitmap* bitmap, int32_t frame))                           \
    /* render targets and drawing state */                                                        \
    MV_ENTRY(94, Clear, void, (uint32_t value1, uint32_t value2, uint32_t value3))                \
    MV_ENTRY(95, SetViewport, bool8, (int32_t x, int32_t y, int32_t width, int32_t height))       \
    MV_ENTRY(96, ResetViewport, void, (void))                                                     \
    MV_ENTRY(97, SetRenderTarget, bool8, (Bitmap* bitmap))                                        \
    MV_ENTRY(98, PushRenderTarget, bool8, (Bitmap* bitmap))                                       \
    MV_ENTRY(99, PopRenderTarget, bool8, (void))                                                  \
    MV_ENTRY(100, SetBlendMode, void, (int32_t mode))                                             \
    MV_ENTRY(101, SetDrawMode, void, (int32_t mode))                                              \
    MV_ENTRY(102, SetColor, void, (float red, float green, float blue))                           \
    MV_ENTRY(103, SetAlpha, void, (float alpha))                                                  \
    /* text state */                                                                              \
    MV_ENTRY(104, SetTextAlignment, void, (int32_t flags))                                        \
    MV_ENTRY(105, SetTextWrapWidth, void, (float width))                                          \
    MV_ENTRY(106, SetTextTransform, void, (float scale_x, float scale_y, float angle))            \
    /* drawing */                                                                                 \
    MV_ENTRY(107, DrawBitmap, void, (Bitmap* bitmap, float x, float y))                           \
    MV_ENTRY(108, DrawBitmapRotated, void,                                                        \
             (Bitmap* bitmap, float center_x, float center_y, float angle, float scale))          \
    MV_ENTRY(109, DrawBitmapSegment, void,                                                        \
             (Bitmap* bitmap, float x1, float y1, float x2, float y2, float width1, float width2, \
              float red1, float green1, float blue1, float alpha1, float red2, float green2,      \
              float blue2, float alpha2))                                                         \
    MV_ENTRY(110, DrawBitmapPart, void,                                                           \
             (Bitmap* bitmap, float x, float y, float start_x, float start_y, float end_x,        \
              float end_y))                                                                       \
    MV_ENTRY(111, DrawText, float, (Font* font, float x, float y, const char* format, ...))       \
    MV_ENTRY(112, FillRect, void, (float x, float y, float width, float height))                  \
    MV_ENTRY(113, DrawLine, void, (float x1, float y1, float x2, float y2))                       \
    MV_ENTRY(114, DrawLineVertices, void, (const Vertex* vertices))                               \
    MV_ENTRY(115, DrawQuad, void, (Bitmap* bitmap, const Vertex* vertices))                       \
    MV_ENTRY(116, DrawTriangles, void,                                                            \
             (Bitmap* bitmap, const Vertex* vertices, int32_t vertex_count,                       \
              const uint16_t* indices, int32_t index_count))                                      \
    MV_ENTRY(117, GetTextSize, void,                                                              \
             (Font* font, float* width, float* height, const char* format, ...))                  \
    MV_ENTRY(118, GetTextWidth, float, (Font* font, const char* format, ...))                     \
    MV_ENTRY(119, GetTextHeight, float, (Font* font, const char* format, ...))                    \
    /* depth and render states */                                                                 \
    MV_ENTRY(120, SetDepthRange, void, (float min_depth, float mid_depth, float max_depth))       \
    MV_ENTRY(121, SetDepth, void, (float depth))                                                  \
    MV_ENTRY(122, GetDepth, float, (void))                                                        \
    MV_ENTRY(123, SetRendererMode, void, (int32_t mode))                                          \
    MV_ENTRY(124, SetRenderStateb, void, (int32_t id, bool8 value))                               \
    MV_ENTRY(125, SetRenderStatef, void, (int32_t id, float value))                               \
    MV_ENTRY(126, SetRenderStatei, void, (int32_t id, int32_t value))

/* MV_ALIAS(index, field name, index of the same operation, its name) */
#define MV_INTERFACE_ALIASES(MV_ALIAS)    \
    MV_ALIAS(41, SeekFile2, 39, SeekFile) \
    MV_ALIAS(42, TellFile2, 38, TellFile)

/* The shader sub-table that entry 127 points to, in the same form. */
#define MV_SHADER_ENTRIES(MV_SHADER_ENTRY)                                           \
    MV_SHADER_ENTRY(0, GetShader, Shader*, (const char* name))                       \
    MV_SHADER_ENTRY(1, SetShader, void, (Shader* shader))                            \
    MV_SHADER_ENTRY(2, SetShaderTexture, void, (int32_t stage, void* renderer_data)) \
    MV_SHADER_ENTRY(3, SetShaderParameter, void,                                     \
                    (uint32_t value1, uint32_t value2, uint32_t value3))             \
    MV_SHADER_ENTRY(4, DrawShadedBitmap, void,                                       \
                    (Bitmap* bitmap, float center_x, float center_y, float angle, float scale))

/* clang-format on */

#endif
