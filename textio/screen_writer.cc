// The screen writer: cells on the display, or a byte stream on redirected
// output, and the printer echo.
//
// Runs of bytes that show as cells go to the display one row piece at a
// time, and the bytes of a redirected stream are collected and handed over
// in pieces of up to 512, so no interface is called per byte.
#include "textio/screen_writer.h"

#include <algorithm>

#include "system/fatal.h"
#include "system/fatal_code.h"
#include "textio/control_bytes.h"
#include "textio/critical_errors.h"
#include "textio/text_io.h"

namespace rp {
namespace {

constexpr unsigned char kBel = 0x07;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kVt = 0x0B;
constexpr unsigned char kFf = 0x0C;
constexpr unsigned char kRight = 0x1C;
constexpr unsigned char kLeft = 0x1D;
constexpr unsigned char kUp = 0x1E;
constexpr unsigned char kDown = 0x1F;
constexpr Text kStreamLineEnd = "\r\n";
constexpr Text kScreenLineEnd = "\r";

// The bytes that act on the display instead of showing as a cell.
constexpr bool isDisplayControl(unsigned char c) {
  return c == kBel || c == kTab || c == kLf || c == kVt || c == kFf || c == kCr ||
         (c >= kRight && c <= kDown);
}

unsigned char at(Text text, size_t i) { return static_cast<unsigned char>(text[i]); }

void newLine(TextIo& p) {
  ScreenState& s = p.screen;
  s.cursorColumn = 1;
  if (s.cursorRow >= s.screenRows) s.cursorRow = s.areaBottom;
  if (s.cursorRow >= s.areaBottom) {
    s.cursorRow = s.areaBottom;
    p.machine.display.scrollUp(s.areaTop, s.areaBottom, s.attribute);
  } else {
    ++s.cursorRow;
  }
}

// Shows bytes that are all cells, wrapping at the screen width.
void putRun(TextIo& p, Text run) {
  ScreenState& s = p.screen;
  while (!run.empty()) {
    if (s.cursorColumn > s.screenWidth) newLine(p);
    size_t rest = static_cast<size_t>(s.screenWidth - s.cursorColumn + 1);
    size_t n = std::min(run.size(), rest);
    p.machine.display.putCells(s.cursorRow, s.cursorColumn, run.substr(0, n), s.attribute);
    s.cursorColumn += static_cast<int>(n);
    run.remove_prefix(n);
  }
}

void displayControl(TextIo& p, unsigned char c) {
  ScreenState& s = p.screen;
  switch (c) {
    case kBel:
      p.machine.display.bell();
      break;
    case kTab:
      do {
        putRun(p, " ");
      } while ((s.cursorColumn - 1) % 8 != 0);
      break;
    case kVt:
      s.cursorRow = s.areaTop;
      s.cursorColumn = 1;
      break;
    case kFf:
      p.machine.display.clearRows(s.areaTop, s.areaBottom, s.attribute);
      s.cursorRow = s.areaTop;
      s.cursorColumn = 1;
      break;
    case kRight:
      if (s.cursorColumn < s.screenWidth) {
        ++s.cursorColumn;
      } else if (s.cursorRow < s.areaBottom) {
        ++s.cursorRow;
        s.cursorColumn = 1;
      }
      break;
    case kLeft:
      if (s.cursorColumn > 1) {
        s.cursorColumn = std::min(s.cursorColumn - 1, s.screenWidth);
      } else if (s.cursorRow > s.areaTop) {
        --s.cursorRow;
        s.cursorColumn = s.screenWidth;
      }
      break;
    case kUp:
      if (s.cursorRow > s.areaTop) --s.cursorRow;
      break;
    case kDown:
      if (s.cursorRow < s.areaBottom) ++s.cursorRow;
      break;
    default:  // CR, LF
      newLine(p);
      break;
  }
}

void writeToDisplay(TextIo& p, Text text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && !isDisplayControl(at(text, end))) ++end;
    putRun(p, text.substr(i, end - i));
    if (end < text.size()) displayControl(p, at(text, end++));
    i = end;
  }
  p.machine.display.setCursor(p.screen.cursorRow, p.screen.cursorColumn);
}

// Collects the bytes of the redirected stream and hands them to the
// console in large pieces.
class StreamOutput {
 public:
  explicit StreamOutput(Console& console) : console_(console) {}
  ~StreamOutput() { send(); }
  void put(char c) {
    if (size_ == sizeof bytes_) send();
    bytes_[size_++] = c;
  }

 private:
  void send() {
    if (size_ > 0) console_.write(Text(bytes_, size_));
    size_ = 0;
  }
  Console& console_;
  char bytes_[512];
  size_t size_ = 0;
};

void writeToStream(TextIo& p, Text text) {
  // One byte that only moves the column on, such as a mark, goes as it is.
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) > kCr) {
    p.machine.console.write(text);
    ++p.screen.streamColumn;
    return;
  }
  uint8_t column = p.screen.streamColumn;
  StreamOutput out(p.machine.console);
  for (char byte : text) {
    unsigned char c = static_cast<unsigned char>(byte);
    if (c == kCr || c == kLf) {
      out.put(static_cast<char>(kCr));
      out.put(static_cast<char>(kLf));
      column = 1;
      continue;
    }
    out.put(byte);
    if (c == kTab) {
      uint8_t counted = static_cast<uint8_t>(column - 1);
      column = static_cast<uint8_t>((counted / 8 + 1) * 8 + 1);
    } else if (c == kVt || c == kFf) {
      column = 1;
    } else {
      ++column;
    }
  }
  p.screen.streamColumn = column;
}

// The printer copy of text: a CR goes as CR LF.
void echoToPrinter(TextIo& p, Text text) {
  Printer& printer = p.machine.printer;
  while (!text.empty()) {
    size_t cr = text.find(static_cast<char>(kCr));
    Status status = printer.write(text.substr(0, cr == Text::npos ? text.size() : cr));
    if (status.ok() && cr != Text::npos) status = printer.write(kStreamLineEnd);
    if (!status.ok()) {
      raiseFatal(p, status.critical ? criticalErrorNumber(*status.critical, true) : error::kDeviceIoError);
    }
    text.remove_prefix(cr == Text::npos ? text.size() : cr + 1);
  }
}

}  // namespace

void readScreenState(TextIo& p) {
  ScreenState& s = p.screen;
  DeviceInfo info;
  Status status = p.machine.files.deviceInfo(kStandardOutput, &info);
  s.redirected = !(status.ok() && info.characterDevice && info.consoleOutput);
  Display& display = p.machine.display;
  s.screenWidth = 80;
  s.screenRows = 25;
  if (display.present()) {
    // A text area needs a row of its own above the last one.
    s.screenWidth = std::max(display.columns(), 1);
    s.screenRows = std::max(display.rows(), 2);
    int row = 1, column = 1;
    display.readCursor(&row, &column);
    s.cursorRow = std::clamp(row, 1, s.screenRows);
    s.cursorColumn = std::clamp(column, 1, s.screenWidth + 1);
  }
  s.areaTop = 1;
  s.areaBottom = s.screenRows - 1;
  s.streamColumn = 1;
}

void writeToScreen(TextIo& p, Text text) {
  if (p.screen.redirected) {
    writeToStream(p, text);
    return;
  }
  writeToDisplay(p, text);
  if (p.watch.echoOn) echoToPrinter(p, text);
}

void writeScreenLineEnd(TextIo& p) { writeToScreen(p, kScreenLineEnd); }

int screenColumn(const TextIo& p) {
  if (p.screen.redirected) return static_cast<uint8_t>(p.screen.streamColumn - 1);
  return p.screen.cursorColumn - 1;
}

}  // namespace rp
