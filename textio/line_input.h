// Line input and the end-of-file test.
//
// No operation returns an error: every failure raises its error number with
// raiseFatal(), which does not return.
#pragma once

#include "textio/open_file.h"
#include "textio/text.h"

namespace rp {

struct TextIo;

// For a reader that takes a line over the end of the buffer's data whole:
// moves the data from the position on, all of that line so far, to the
// buffer's front and reads the next block behind it, which is the read that
// the refill in the middle of the line would make. True when a block came;
// false at the physical end, which the next refill then takes without a
// read. Read failures raise their errors, as the refill's would.
// REQUIRES: file open for input with moreData, position < fillCount, and
// fillCount - position <= bufferSize.
bool refillBehindLine(TextIo& p, OpenFile& file);

// refillBehindLine() for a reader that reads the next block before the
// rules would: a failed read raises nothing here, and the next read of the
// file, where the rules would have met the failure, reports it instead of
// reading. False when no block came.
// REQUIRES: as refillBehindLine().
bool readBlockAhead(TextIo& p, OpenFile& file);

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
