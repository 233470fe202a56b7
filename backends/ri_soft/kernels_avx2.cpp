// The pixel kernels built for AVX2, eight pixels a step. Only reached after the
// processor was seen to have AVX2.
#define KERNELS_NAMESPACE avx2
#define KERNELS_NAME "avx2"
#include "kernels_simd.inc"
