// The pixel kernels built for SSE2, four pixels a step.
#define KERNELS_NAMESPACE sse2
#define KERNELS_NAME "sse2"
#include "kernels_simd.inc"
