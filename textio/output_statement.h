// Output statements and the width rule.
//
// An output statement is an optional selectOutput(), one writeText() or
// writeTextLine(), and the end of the statement. The target is the screen
// unless a statement has selected a file; it is the screen again when the
// statement ends, when a file is closed and when the end of the process
// closes the files. Before each item the width rule may put a line end: a
// target with a line width starts an item that does not fit on a new line.
#pragma once

#include <cstddef>

#include "textio/file_output.h"
#include "textio/open_file.h"
#include "textio/screen_writer.h"
#include "textio/text.h"
#include "textio/text_io.h"

namespace rp {

// Makes file number the target of the current statement. Errors: 52 not
// open or out of range; 54 opened for input.
void selectOutput(TextIo& p, int number);
// The width rule, then the bytes of text, to the target. No line end.
void writeTextToTarget(TextIo& p, Text text);
inline void writeText(TextIo& p, Text text) {
  // One byte to the redirected screen, such as a mark, goes straight into
  // the console's buffer when it needs no line end before it.
  if (p.outputFile == 0 && text.size() == 1 && putStreamByte(p, text[0])) return;
  writeTextToTarget(p, text);
}
// As writeText(), then the target's line end; ends the statement.
void writeTextLine(TextIo& p, Text text);

// One text item to a file, written in pieces by a caller that knows the
// item's length but never joins it: beginItemToFile(), then putItemBytes()
// of pieces that add up to length, then endItemToFile(). The file receives
// exactly what selectOutput(), writeText() or writeTextLine() of the joined
// item and endOutput() would give it.

// beginItemToFile() of a file with a line width.
void beginItemToFileWithWidth(TextIo& p, OpenFile& file, size_t length);
// Selects file (found under number with outputFile()) for an item of length bytes.
inline void beginItemToFile(TextIo& p, OpenFile& file, int number, size_t length) {
  p.outputFile = number;
  // A file without a line width needs no rule.
  if (file.width != 255) beginItemToFileWithWidth(p, file, length);
}

// Ends the item with the file's line end when lineEnd, and ends the statement.
inline void endItemToFile(TextIo& p, OpenFile& file, bool lineEnd) {
  if (lineEnd) putItemBytes(p, file, "\r\n", 2);
  p.outputFile = 0;
}

}  // namespace rp
