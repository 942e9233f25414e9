// Line input for a reader of many lines in a row.
//
// nextLine() gives the lines of an input file one after another, each as
// readLine() gives it. It finds each line as a plain line
// (textio/plain_lines.h), and keeps the mask of the bytes up to 1Ah that it
// has not passed in a LinesAhead from one line to the next, so that each
// byte is looked at once however many lines a window holds. A plain line
// is copied into the store and taken, also one over the end of the
// buffer's data, for which the next block is read behind its bytes; any
// other line goes by the rules (readLineByRules()), as does every line when
// the file was read in another way since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "textio/block_copy.h"
#include "textio/lines_ahead.h"
#include "textio/open_file.h"
#include "textio/plain_lines.h"
#include "textio/text.h"
#include "textio/text_io.h"

namespace rp {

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
  PlainLines lines{file.buffer, file.fillCount, ahead.window, ahead.mask, start};
  Text line;
  if (!nextPlainLine(lines, line)) [[unlikely]] {
    return lines.outOfData ? nextLineOverBlockEnd(p, file, ahead) : nextLineByRules(p, file, ahead);
  }
  const size_t n = line.size();
  if (n > p.texts.room()) return nextLineByRules(p, file, ahead);
  char* to = p.texts.top();
  copyBlocks(to, line.data(), n);
  p.texts.advance(n);
  takePlainLines(file, ahead, lines);
  return Text(to, n);
}

}  // namespace rp
