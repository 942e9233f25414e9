#include "textio/line_scanner.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rp {
namespace {

// One bit per byte of buffer[at, at + 64): the bytes up to 1Ah, which take
// in CR, LF, NUL and Ctrl-Z. Four blocks at a time, so that the end of a
// line decides a branch only now and then.
inline uint64_t lowBytesAt(const char* buffer, size_t at) {
#if defined(__SSE2__)
  const __m128i top = _mm_set1_epi8(0x1A);
  uint64_t mask = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + at + 16 * i));
    __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(v, top), v);
    mask |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(low))) << (16 * i);
  }
  return mask;
#else
  uint64_t mask = 0;
  for (unsigned i = 0; i < 64; ++i) {
    if (static_cast<unsigned char>(buffer[at + i]) <= 0x1A) mask |= uint64_t{1} << i;
  }
  return mask;
#endif
}

}  // namespace

int findLineEnds(const char* buffer, size_t from, size_t end, uint16_t* crAt, int max) {
  int found = 0;
  size_t start = from;   // of the line looked at
  size_t window = from;  // the 64 bytes that mask describes
  uint64_t mask = lowBytesAt(buffer, window);
  for (;;) {
    while (mask == 0) {
      window += 64;
      if (window >= end) return found;
      mask = lowBytesAt(buffer, window);
      // The LF of a line end may open the window: it lies before the line.
      if (start > window) mask &= ~uint64_t{0} << (start - window);
    }
    const unsigned bit = static_cast<unsigned>(__builtin_ctzll(mask));
    const size_t at = window + bit;
    // A CR as the last byte needs the next block to tell its line end.
    if (std::memcmp(buffer + at, "\r\n", 2) == 0 && at + 1 < end) {
      crAt[found++] = static_cast<uint16_t>(at);
      if (found == max) return found;
      start = at + 2;
      // The CR and its LF, when that lies in the window.
      mask &= ~(uint64_t{3} << bit);
      continue;
    }
    const char c = buffer[at];
    if (at + 1 >= end || c == '\r' || c == '\n' || c == '\0' || c == '\x1A') return found;
    mask &= mask - 1;
  }
}

Text nextLineAfterLookingAhead(Process& p, OpenFile& file, LinesAhead& ahead) {
  ahead = LinesAhead();
  if ((file.flags & kMoreData) && file.position < file.fillCount) {
    ahead.fill = file.fill;
    ahead.next = file.position;
    ahead.found =
        findLineEnds(file.buffer, file.position, file.fillCount, ahead.crAt, LinesAhead::kMost);
    if (ahead.found != 0) return nextLine(p, file, ahead);
  }
  return readLineByRules(p, file);
}

}  // namespace rp
