// Copying a run of bytes up to the first of a few stop bytes, sixteen bytes
// at a time.
//
// The line reader and the table writer move most bytes of a run this way.
// Whole blocks are read and written, so the memory on both sides has
// kBlockSlack bytes of room behind what the caller hands over: the text
// store and every file buffer are made so. Bytes written past the run count
// for nothing. A run of up to 32 bytes, which most are, is moved as two
// blocks whatever its length, so that its length decides no branch.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
#include <emmintrin.h>
#endif

namespace rp {

// The room behind a text store or a file buffer for whole blocks: enough
// for the two blocks of a short run, and for the four blocks that the line
// scanner looks at in one go.
constexpr size_t kBlockSlack = 64;

#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
struct TwoBlocks {
  __m128i low;
  __m128i high;
};

// Copies the 32 bytes at from to to, and gives them.
[[gnu::always_inline]] inline TwoBlocks moveTwoBlocks(char* to, const char* from) {
  TwoBlocks blocks{_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)),
                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16))};
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), blocks.low);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), blocks.high);
  return blocks;
}
#endif

// Copies from[0, n) to to up to its first byte for which isStop() holds and
// returns the length of the run copied. stops() gives, for a block of
// sixteen bytes, the mask of its stop bytes.
// REQUIRES: from readable and to writable for n rounded up to 16 bytes,
// and for at least 32.
template <typename IsStop, typename Stops>
[[gnu::always_inline]] inline size_t copyRun(char* to, const char* from, size_t n,
                                             [[maybe_unused]] IsStop isStop,
                                             [[maybe_unused]] Stops stops) {
#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
  if (n <= 32) {
    const TwoBlocks moved = moveTwoBlocks(to, from);
    uint64_t mask =
        static_cast<uint32_t>(_mm_movemask_epi8(stops(moved.low))) |
        static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(stops(moved.high)))) << 16;
    mask &= (uint64_t{1} << n) - 1;
    return mask != 0 ? static_cast<size_t>(__builtin_ctzll(mask)) : n;
  }
  for (size_t i = 0; i < n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), v);
    if (int mask = _mm_movemask_epi8(stops(v))) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      return at < n ? at : n;
    }
  }
  return n;
#else
  size_t i = 0;
  for (; i < n && !isStop(static_cast<unsigned char>(from[i])); ++i) to[i] = from[i];
  return i;
#endif
}

// Copies from[0, n) to to.
// REQUIRES: from readable and to writable for n rounded up to 16 bytes,
// and for at least 32.
[[gnu::always_inline]] inline void copyBlocks(char* to, const char* from, size_t n) {
#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
  if (n <= 32) {
    moveTwoBlocks(to, from);
    return;
  }
  for (size_t i = 0; i < n; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
#else
  for (size_t i = 0; i < n; ++i) to[i] = from[i];
#endif
}

}  // namespace rp
