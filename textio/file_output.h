// Output statements, file output through 512-byte buffers, and closing.
//
// An output statement is an optional selectOutput(), one writeText() or
// writeTextLine(), and the end of the statement. The target is the screen
// unless a statement has selected a file.
#pragma once

#include <cstring>

#include "textio/open_file.h"
#include "textio/text.h"
#include "textio/text_io.h"

namespace rp {

struct TextIo;

// Makes file number the target of the current statement. Errors: 52 not
// open or out of range; 54 opened for input.
void selectOutput(TextIo& p, int number);
// The width rule, then the bytes of text, to the target. No line end.
void writeText(TextIo& p, Text text);
// As writeText(), then the target's line end; ends the statement.
void writeTextLine(TextIo& p, Text text);
// Ends the statement: the target is the screen again. Writes nothing.
void endOutput(TextIo& p);

// The file open for output under number, for the statements of a caller
// that writes to it several times. Errors as for selectOutput().
OpenFile& outputFile(TextIo& p, int number);

// One text item to a file, written in pieces by a caller that knows the
// item's length but never joins it: beginItemToFile() is selectOutput() of
// a file found with outputFile(), and the width rule for an item of length
// bytes; putItemBytes() stores the pieces, which add up to length;
// endItemToFile() writes the file's line end when lineEnd and ends the
// statement. The file receives exactly what selectOutput(), writeText() or
// writeTextLine() of the joined item and endOutput() would give it.
void beginItemToFileWithWidth(TextIo& p, OpenFile& file, size_t length);
inline void beginItemToFile(TextIo& p, OpenFile& file, int number, size_t length) {
  p.outputFile = number;
  // A file without a line width needs no rule.
  if (file.width != 255) beginItemToFileWithWidth(p, file, length);
}

// Stores n bytes in file's buffer, which goes to the file whenever it is
// full and more bytes are to come.
void storeBytes(TextIo& p, OpenFile& file, const char* bytes, size_t n);

// The place for n bytes of an item in file's buffer, when all n fit in what
// is left of it and the file keeps no column (the column serves the width
// rule only, which a width of 255 never applies); the caller stores them
// with copyItemBytes() and adds n to position. nullptr otherwise:
// putItemBytes() then.
inline char* itemRoom(OpenFile& file, size_t n) {
  if (n > static_cast<size_t>(file.bufferSize - file.position) || file.width != 255) {
    return nullptr;
  }
  return file.buffer + file.position;
}

// Copies a piece of an item; most pieces are a quote or a separator, one
// byte.
inline void copyItemBytes(char* to, const char* bytes, size_t n) {
  if (n == 1) {
    *to = *bytes;
  } else if (n != 0) {
    std::memcpy(to, bytes, n);
  }
}

inline void putItemBytes(TextIo& p, OpenFile& file, const char* bytes, size_t n) {
  if (char* to = itemRoom(file, n)) {
    copyItemBytes(to, bytes, n);
    file.position = static_cast<uint16_t>(file.position + n);
    return;
  }
  storeBytes(p, file, bytes, n);
}

inline void endItemToFile(TextIo& p, OpenFile& file, bool lineEnd) {
  if (lineEnd) putItemBytes(p, file, "\r\n", 2);
  p.outputFile = 0;
}

// Writes what waits in file's buffer; cuts the file first when cutPending.
// Errors: 57 character device, 70 sharing or lock conflict, 75 other write
// failures (the bytes are dropped, the file stays open); on a short write
// the file is closed and released first, then 61 (57 on a character device).
void flushOutput(TextIo& p, OpenFile& file);
// Closes number; a number that is not open is ignored. The target is the
// screen afterwards. The file is closed and released before any error.
void closeFile(TextIo& p, int number);
// Closes every open file, in opening order.
void closeAllFiles(TextIo& p);

}  // namespace rp
