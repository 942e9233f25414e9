// Line input for a reader of many lines in a row.
//
// nextLine() gives the lines of an input file one after another, each as
// readLine() gives it. It scans the buffer sixty-four bytes at a time for
// the bytes up to 1Ah, and keeps the mask of those it has not passed in a
// LinesAhead from one line to the next, so that each byte is looked at once
// however many lines a window holds. A line of ordinary bytes ended by
// CR LF is copied into the store and taken, also one over the end of the
// buffer's data, for which the next block is read behind its bytes; any
// other line goes by the rules (readLineByRules()), as does every line when
// the file was read in another way since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
#include <emmintrin.h>
#endif

#include "textio/block_copy.h"
#include "textio/lines_ahead.h"
#include "textio/open_file.h"
#include "textio/text.h"
#include "textio/text_io.h"

namespace rp {

// One bit per byte of buffer[at, at + 64): the bytes up to 1Ah. The buffer
// has kBlockSlack bytes behind its end.
inline uint64_t lowBytesAt(const char* buffer, size_t at) {
#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
  const __m128i top = _mm_set1_epi8(0x1A);
  uint64_t mask = 0;
#pragma GCC unroll 4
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

// nextLine() of a line it cannot take as it stands.
[[gnu::noinline]] Text nextLineByRules(TextIo& p, OpenFile& file, LinesAhead& ahead);
// nextLine() of a line whose bytes up to the end of the buffer's data are
// all ordinary, or end in a CR: the next block is read behind them
// (refillBehindLine()), and the line looked for again; a line that is
// still longer goes by the rules.
[[gnu::noinline]] Text nextLineOverBlockEnd(TextIo& p, OpenFile& file, LinesAhead& ahead);

// What may have read a file since the last line that nextLine() gave of it.
enum class ReadSince : uint8_t {
  kAnything,     // any read: the buffer may have been filled anew
  kNothingElse,  // nextLine() alone, with the same LinesAhead
};

// The next line of file, open for input: readLine() of it, with its
// errors. ahead is used for this file alone, while it stays open. since
// says what may have read the file since the last line of it.
[[gnu::always_inline]] inline Text nextLine(TextIo& p, OpenFile& file, LinesAhead& ahead,
                                            ReadSince since = ReadSince::kAnything) {
  const size_t start = file.position;
  // Only while the file was read by nextLine() alone since the scan began.
  // Without another reader the scan stands in the buffer's last fill, or
  // nowhere, which no position is.
  if (start != ahead.next ||
      (since == ReadSince::kAnything && file.fill != ahead.fill)) [[unlikely]] {
    return nextLineByRules(p, file, ahead);
  }
  const char* const buffer = file.buffer;
  const size_t end = file.fillCount;
  size_t window = ahead.window;
  uint64_t mask = ahead.mask;
  size_t at;
  for (;;) {
    while (mask == 0) {
      window += 64;
      if (window >= end) return nextLineOverBlockEnd(p, file, ahead);
      mask = lowBytesAt(buffer, window);
      // The LF of a line end may open the window: it lies before the line.
      if (start > window) mask &= ~uint64_t{0} << (start - window);
    }
    at = window + static_cast<size_t>(__builtin_ctzll(mask));
    // A CR as the last byte needs the next block to tell its line end.
    if (std::memcmp(buffer + at, "\r\n", 2) == 0 && at + 1 < end) break;
    const char c = buffer[at];
    if (at + 1 >= end && (at >= end || c == '\r')) return nextLineOverBlockEnd(p, file, ahead);
    if (at + 1 >= end || c == '\r' || c == '\n' || c == '\0' || c == '\x1A') {
      return nextLineByRules(p, file, ahead);
    }
    // An ordinary byte below 1Bh, such as a tab.
    mask &= mask - 1;
  }
  const size_t n = at - start;
  if (n > p.texts.room()) return nextLineByRules(p, file, ahead);
  char* to = p.texts.top();
  copyBlocks(to, buffer + start, n);
  p.texts.advance(n);
  // Past the CR and, when it lies in the window, its LF.
  ahead.mask = mask & ~(uint64_t{3} << (at - window));
  ahead.window = static_cast<uint16_t>(window);
  ahead.next = static_cast<uint16_t>(at + 2);
  file.position = ahead.next;
  return Text(to, n);
}

}  // namespace rp
