// Output statements, file output through 512-byte buffers, and closing.
//
// An output statement is an optional selectOutput(), one writeText() or
// writeTextLine(), and the end of the statement. The target is the screen
// unless a statement has selected a file.
#pragma once

#include "textio/open_file.h"
#include "textio/text.h"

namespace rp {

struct Process;

// Makes file number the target of the current statement. Errors: 52 not
// open or out of range; 54 opened for input.
void selectOutput(Process& p, int number);
// The width rule, then the bytes of text, to the target. No line end.
void writeText(Process& p, Text text);
// As writeText(), then the target's line end; ends the statement.
void writeTextLine(Process& p, Text text);
// Ends the statement: the target is the screen again. Writes nothing.
void endOutput(Process& p);

// Writes what waits in file's buffer; cuts the file first when cutPending.
// Errors: 57 character device, 70 sharing or lock conflict, 75 other write
// failures (the bytes are dropped, the file stays open); on a short write
// the file is closed and released first, then 61 (57 on a character device).
void flushOutput(Process& p, OpenFile& file);
// Closes number; a number that is not open is ignored. The target is the
// screen afterwards. The file is closed and released before any error.
void closeFile(Process& p, int number);
// Closes every open file, in opening order.
void closeAllFiles(Process& p);

}  // namespace rp
