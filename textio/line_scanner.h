// Line input for a reader of many lines in a row.
//
// nextLine() gives the lines of an input file one after another, each as
// readLine() gives it. It looks ahead in the buffer for the ends of the next
// lines: ordinary bytes ended by CR LF, the buffer's bytes taken sixty-four
// at a time. The lines found are kept in a LinesAhead and later taken, each
// copied into the store, without a further look; when they are used up, or
// the file was read in another way since, it looks ahead again. A line that
// is not so, or that does not lie in the buffer whole, goes by the rules
// (readLineByRules()).
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/process.h"
#include "textio/block_copy.h"
#include "textio/line_input.h"
#include "textio/lines_ahead.h"
#include "textio/open_file.h"
#include "textio/text.h"

namespace rp {

// The offsets of the CRs that end the lines at buffer[from, end): lines of
// ordinary bytes (a byte below 1Bh other than CR, LF, NUL and Ctrl-Z is
// ordinary) ended by CR LF, up to the first line that is not so and at most
// max of them. The buffer has kBlockSlack bytes behind end. Returns the
// number found.
int findLineEnds(const char* buffer, size_t from, size_t end, uint16_t* crAt, int max);

// nextLine() when no line found ahead is waiting.
[[gnu::noinline]] Text nextLineAfterLookingAhead(Process& p, OpenFile& file, LinesAhead& ahead);

// The next line of file, open for input: readLineFrom() of the file, with
// its errors. ahead is used for this file alone, while it stays open.
[[gnu::always_inline]] inline Text nextLine(Process& p, OpenFile& file, LinesAhead& ahead) {
  const size_t start = file.position;
  // Only while the file was read by nextLine() alone since the look ahead.
  if (ahead.taken == ahead.found || start != ahead.next || file.fill != ahead.fill) {
    return nextLineAfterLookingAhead(p, file, ahead);
  }
  const size_t cr = ahead.crAt[ahead.taken];
  const size_t n = cr - start;
  if (n > p.texts.room()) return nextLineAfterLookingAhead(p, file, ahead);
  ++ahead.taken;
  char* to = p.texts.top();
  copyBlocks(to, file.buffer + start, n);
  p.texts.advance(n);
  ahead.next = static_cast<uint16_t>(cr + 2);
  file.position = ahead.next;
  return Text(to, n);
}

}  // namespace rp
