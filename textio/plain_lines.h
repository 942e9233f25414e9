// Plain lines taken as they lie in an input file's buffer, for a reader
// that takes a group of lines at once.
//
// A plain line is one whose bytes are ordinary or tabs and the like (no CR,
// LF, NUL or Ctrl-Z) and which ends in CR LF within the buffer's data: the
// line that readLine() would give, with nothing to store but its place.
// PlainLines walks such lines with masks of the bytes up to 1Ah, kept in
// locals (the line scanner, textio/line_scanner.h, keeps them from one
// line to the next in a LinesAhead): nothing of the file changes until
// takePlainLines(), so a reader may look at lines and then take them, or
// leave the file as it was and read them by the rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
#include <emmintrin.h>
#endif

#include "textio/lines_ahead.h"
#include "textio/open_file.h"
#include "textio/text.h"

namespace rp {

// One bit per byte of buffer[at, at + 64): the bytes up to 1Ah. The buffer
// has kBlockSlack bytes behind its end (textio/block_copy.h).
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

struct PlainLines {
  const char* buffer;
  size_t end;       // the buffer's data ends here
  size_t window;    // the offset of the 64 bytes that mask describes
  uint64_t mask;    // their bytes up to 1Ah from next on
  size_t next;      // where the next line starts
  bool outOfData = false;  // the last line looked for ran past the data
};

// The lines from the file's position on: where the line scanner stands
// there, from its masks, else afresh.
// REQUIRES: the file has data at its position (moreData, position <
// fillCount).
[[gnu::always_inline]] inline PlainLines plainLinesAt(const OpenFile& file,
                                                      const LinesAhead& ahead) {
  PlainLines lines{file.buffer, file.fillCount, file.position, 0, file.position};
  if (file.position == ahead.next && file.fill == ahead.fill) {
    lines.window = ahead.window;
    lines.mask = ahead.mask;
  } else {
    lines.mask = lowBytesAt(file.buffer, file.position);
  }
  return lines;
}

// The next line when it is plain. False when it is not, with outOfData set
// when it may be one that runs past the data (its bytes up to the data's
// end are ordinary, or end in a CR); lines is then of no further use.
[[gnu::always_inline]] inline bool nextPlainLine(PlainLines& lines, Text& line) {
  const char* const buffer = lines.buffer;
  size_t window = lines.window;
  uint64_t mask = lines.mask;
  for (;;) {
    while (mask == 0) {
      window += 64;
      if (window >= lines.end) {
        lines.outOfData = true;
        return false;
      }
      mask = lowBytesAt(buffer, window);
      // The LF of a line end may open the window: it lies before the line.
      // (A line starts at most one byte into a window it was not found in.)
      mask &= ~uint64_t{lines.next > window};
    }
    const size_t at = window + static_cast<size_t>(__builtin_ctzll(mask));
    if (std::memcmp(buffer + at, "\r\n", 2) == 0 && at + 1 < lines.end) {
      line = Text(buffer + lines.next, at - lines.next);
      // Past the CR and, when it lies in the window, its LF: the two lowest
      // bits, or the CR alone as the window's last. Each a step of one
      // instruction, which the scan of the next line waits for.
      mask &= mask - 1;
      lines.mask = mask & (mask - 1);
      lines.window = window;
      lines.next = at + 2;
      return true;
    }
    const char c = buffer[at];
    if (at + 1 >= lines.end || c == '\r' || c == '\n' || c == '\0' || c == '\x1A') {
      lines.outOfData = at >= lines.end || (at + 1 == lines.end && c == '\r');
      return false;
    }
    // An ordinary byte below 1Bh, such as a tab.
    mask &= mask - 1;
  }
}

// Takes the lines that lines gave: the file stands behind the last of
// them, and the line scanner where lines stands.
[[gnu::always_inline]] inline void takePlainLines(OpenFile& file, LinesAhead& ahead,
                                                  const PlainLines& lines) {
  file.position = static_cast<uint16_t>(lines.next);
  ahead.fill = file.fill;
  ahead.next = static_cast<uint16_t>(lines.next);
  ahead.window = static_cast<uint16_t>(lines.window);
  ahead.mask = lines.mask;
}

}  // namespace rp
