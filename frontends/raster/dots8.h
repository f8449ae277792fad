// Eight dots of the picture at once, in the compiler's vectors: as wide as
// the processor has, or plain code where it has none. Code over them marked
// VANTREL_WIDE_VECTORS gets a copy of its own for processors with 256-bit
// vectors, chosen when the program loads.
#pragma once

#include <cstdint>

namespace raster {

using Dots8 = uint32_t __attribute__((vector_size(32)));

}  // namespace raster

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VANTREL_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define VANTREL_WIDE_VECTORS
#endif

// Dots of v in the order of the indices given.
#ifdef __clang__
#define VANTREL_SHUFFLE(v, ...) __builtin_shufflevector(v, v, __VA_ARGS__)
#else
#define VANTREL_SHUFFLE(v, ...) __builtin_shuffle(v, ::raster::Dots8{__VA_ARGS__})
#endif
