/* Basic types shared by every public Mirvo header: one-byte booleans and the
   records that cross library boundaries only by address. */
#ifndef MIRVO_TYPES_H
#define MIRVO_TYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define MV_EXTERN_C extern "C"
#define MV_BEGIN_DECLS extern "C" {
#define MV_END_DECLS }
#else
#define MV_EXTERN_C
#define MV_BEGIN_DECLS
#define MV_END_DECLS
#endif

/* Layout checks that hold for C and C++ alike. */
#ifdef __cplusplus
#define MV_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define MV_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* True when the published 32-bit layout is the one being compiled. */
#if defined(__i386__) || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 4)
#define MV_LAYOUT_32 1
#else
#define MV_LAYOUT_32 0
#endif

/* Library exports of program and back-end libraries. */
#if defined(_WIN32)
#define MV_EXPORT MV_EXTERN_C __declspec(dllexport)
#else
#define MV_EXPORT MV_EXTERN_C __attribute__((visibility("default")))
#endif

typedef uint8_t bool8;

/* The interface version a program library must report, and the core's build number. */
#define MV_API_VERSION 1226
#define MV_CORE_BUILD 2301

#endif
