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
