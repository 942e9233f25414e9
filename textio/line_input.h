// Opening files under file numbers, line input and the end-of-file test.
//
// No operation returns an error: every failure raises its error number with
// raiseFatal(), which does not return.
#pragma once

#include <string>

#include "textio/open_file.h"
#include "textio/text.h"

namespace rp {

struct TextIo;

// Opens name under number. mode is "I" or "O" (first byte, either case).
// The name becomes a full upper-case DOS path ("C:\DIR\NAME"). An output file
// that exists is not cut here but at its first buffer write or its close.
// Errors: 54 empty mode; 52 empty name or number outside 1..255; 55 number
// in use, or (output) the same path open; 76 no such directory; 53 (input)
// no such file or any other refusal; 70 held by another process; 75 access
// refused; 67 (output) neither opened nor created; 7 no record left;
// critical errors by their table.
void openFile(TextIo& p, Text mode, int number, Text name);

// The full upper-case path that openFile() makes of name.
std::string fullPath(TextIo& p, Text name);

// The next line, without its line end. Errors: 52 not open (or number out
// of range); 62 open for output; 62 no data left; 5 longer than a Text; 14
// no room in the text store.
Text readLine(TextIo& p, int number);

// The file open for input under number, for a caller that reads several
// lines of it (see textio/line_scanner.h). Errors as readLine() gives them
// before it reads.
OpenFile& inputFile(TextIo& p, int number);

// readLine() of file, open for input, byte group by byte group as the line
// rules give it.
Text readLineByRules(TextIo& p, OpenFile& file);

// True when the file has no data left. Consumes nothing. Errors: 52 not
// open; 54 open for output.
bool atEndOfFile(TextIo& p, int number);

}  // namespace rp
