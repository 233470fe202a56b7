// The pixel kernels built for AVX-512 (F and BW), sixteen pixels a step. Only reached
// after the processor was seen to have them.
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's own AVX-512 headers start some intrinsics from a deliberately undefined
// register, which its flow analysis then reports as (maybe) uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#define KERNELS_NAMESPACE avx512
#define KERNELS_NAME "avx512"
#include "kernels_simd.inc"
