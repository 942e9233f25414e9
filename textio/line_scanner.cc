#include "textio/line_scanner.h"

#include "textio/line_input.h"

namespace rp {
namespace {

// Starts the scan afresh at the file's position; nowhere when the buffer
// holds no data there.
void startScan(const OpenFile& file, LinesAhead& ahead) {
  ahead.fill = file.fill;
  if (!(file.flags & kMoreData) || file.position >= file.fillCount) {
    ahead.next = LinesAhead::kNowhere;
    return;
  }
  ahead.next = file.position;
  ahead.window = file.position;
  ahead.mask = lowBytesAt(file.buffer, file.position);
}

}  // namespace

Text nextLineOverBlockEnd(TextIo& p, OpenFile& file, LinesAhead& ahead) {
  // The refill that the rules would make in the middle of this line, with
  // the line's bytes kept in front of the block; once the end was found,
  // or when they would not fit, the rules go on.
  if ((file.flags & kMoreData) && !file.endRead && file.position < file.fillCount &&
      file.fillCount - file.position <= file.bufferSize) {
    refillBehindLine(p, file);
    startScan(file, ahead);
    return nextLine(p, file, ahead);
  }
  return nextLineByRules(p, file, ahead);
}

Text nextLineByRules(TextIo& p, OpenFile& file, LinesAhead& ahead) {
  // A scan that was not where the file stands begins there and tries once.
  if (file.position != ahead.next || file.fill != ahead.fill) {
    startScan(file, ahead);
    if (ahead.next != LinesAhead::kNowhere) return nextLine(p, file, ahead);
  }
  Text line = readLineByRules(p, file);
  startScan(file, ahead);
  return line;
}

}  // namespace rp
