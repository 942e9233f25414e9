// Opening a file under a file number.
//
// No operation returns an error: every failure raises its error number with
// raiseFatal(), which does not return.
#pragma once

#include <string>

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

}  // namespace rp
