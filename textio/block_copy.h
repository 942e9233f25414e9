// Copying a run of bytes up to the first of a few stop bytes, sixteen bytes
// at a time.
//
// The line reader and the table writer move most bytes of a run this way.
// Whole blocks are read from and written to memory that the caller has room
// in, so the caller guarantees sixteen bytes past the run on both sides;
// bytes written past the run count for nothing.
#pragma once

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rp {

// Copies from[0, n) to to up to its first byte for which isStop() holds and
// returns the length of the run copied. stops() gives, for a block of
// sixteen bytes, the mask of its stop bytes.
// REQUIRES: from readable and to writable for n rounded up to 16 bytes, or
// for `blocks` bytes when that is less (the rest goes byte by byte).
template <typename IsStop, typename Stops>
inline size_t copyRun(char* to, const char* from, size_t n, size_t blocks, IsStop isStop,
                      [[maybe_unused]] Stops stops) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i < n && i + 16 <= blocks; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
    if (int mask = _mm_movemask_epi8(stops(v))) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      return at < n ? at : n;
    }
  }
  if (i >= n) return n;
#endif
  for (; i < n && !isStop(static_cast<unsigned char>(from[i])); ++i) to[i] = from[i];
  return i;
}

}  // namespace rp
