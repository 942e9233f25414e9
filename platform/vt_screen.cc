/*
 * Keeps the text screen as cells in memory and turns changes to them into escape sequences and
 * UTF-8 glyphs. Writing, clearing and scrolling update the cells before they send output, so
 * redraw() can rebuild the picture from memory alone. Output gathers in a fixed buffer, which goes
 * to the sink when the next piece does not fit and at flush(). The tracked cursor, attribute and
 * scrolling region let calls leave out sequences that would change nothing, so forgetCursor() has
 * to follow foreign output before the next write.
 */
#include "platform/vt_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"
#include "platform/vt_sequences.h"

namespace rp {
namespace {

char* putNumber(int value, char* out) {
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

}  // namespace

// Attribute 1Fh gives ESC[0;37;44;1m, bright white on blue; the leading 0 ends any intensity or
// blink set before. For 07h the result is a constant and out stays untouched, otherwise it points
// into out and is valid only as long as that buffer.
std::string_view attributeSequence(uint8_t attribute, char* out) {
  if (attribute == 7) return vt::kNormalAttributes;
  // The PC's colour numbers (blue = 1, red = 4) against the terminal's
  // (red = 1, blue = 4).
  static constexpr char kColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
  char* p = out;
  for (char c : std::string_view("\033[0;3")) *p++ = c;
  *p++ = kColour[attribute & 7];
  *p++ = ';';
  *p++ = '4';
  *p++ = kColour[(attribute >> 4) & 7];
  if (attribute & 0x08) {
    *p++ = ';';
    *p++ = '1';
  }
  if (attribute & 0x80) {
    *p++ = ';';
    *p++ = '5';
  }
  *p++ = 'm';
  return std::string_view(out, static_cast<size_t>(p - out));
}

VtScreen::VtScreen(int columns, int rows, Sink sink, void* context)
    : columns_(columns), rows_(rows), sink_(sink), context_(context),
      cells_(static_cast<size_t>(columns * rows)) {}

void VtScreen::flush() {
  if (used_ == 0) return;
  size_t n = used_;
  // Emptied before the call, so pending() is already false while the sink runs.
  used_ = 0;
  sink_(context_, std::string_view(buffer_, n));
}

// n must not exceed kBufferSize, since a flush frees no more than that.
void VtScreen::room(size_t n) {
  if (kBufferSize - used_ < n) flush();
}

void VtScreen::append(std::string_view bytes) {
  room(bytes.size());
  std::memcpy(buffer_ + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void VtScreen::appendNumber(int value) {
  room(12);
  used_ = static_cast<size_t>(putNumber(value, buffer_ + used_) - buffer_);
}

void VtScreen::moveTo(int row, int column) {
  if (known_ && row_ == row && column_ == column) return;
  // Reserved for the whole sequence at once, so that no flush falls between its pieces.
  room(kSequenceRoom);
  append(vt::kCursorToStart);
  appendNumber(row);
  append(";");
  appendNumber(column);
  append(vt::kCursorToEnd);
  known_ = true;
  row_ = row;
  column_ = column;
}

void VtScreen::useAttribute(uint8_t attribute) {
  if (shownAttribute_ == attribute) return;
  char sequence[32];
  append(attributeSequence(attribute, sequence));
  shownAttribute_ = attribute;
}

// Sends count cells of row from column on, as they are stored.
void VtScreen::sendCells(int row, int column, int count) {
  moveTo(row, column);
  int end = column + count;
  while (column < end) {
    uint8_t attribute = cell(row, column).attribute;
    useAttribute(attribute);
    // A run of one attribute, cut to what fits in the buffer.
    int run = 0;
    char bytes[256];
    while (column + run < end && run < static_cast<int>(sizeof bytes) &&
           cell(row, column + run).attribute == attribute) {
      bytes[run] = static_cast<char>(cell(row, column + run).byte);
      ++run;
    }
    // The conversion writes straight into the buffer, so the most the run can take is reserved
    // first.
    room(kMaxGlyphBytes * static_cast<size_t>(run));
    char* out = cp437ToUtf8(std::string_view(bytes, static_cast<size_t>(run)), buffer_ + used_);
    used_ = static_cast<size_t>(out - buffer_);
    column += run;
  }
  // Behind the last column the terminal waits to wrap; the next write
  // always moves the cursor first.
  column_ = end;
}

void VtScreen::putCells(int row, int column, std::string_view bytes, uint8_t attribute) {
  // Cells outside the screen are not stored: a wrong call costs a wrong
  // picture, never memory.
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return;
  // At column 78 of 80, at most 3 bytes are kept.
  bytes = bytes.substr(0, static_cast<size_t>(columns_ - column + 1));
  if (bytes.empty()) return;
  for (size_t i = 0; i < bytes.size(); ++i) {
    cell(row, column + static_cast<int>(i)) = Cell{static_cast<uint8_t>(bytes[i]), attribute};
  }
  sendCells(row, column, static_cast<int>(bytes.size()));
}

void VtScreen::scrollUp(int top, int bottom, uint8_t attribute) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top > bottom) return;
  if (top == bottom) {
    clearRows(top, bottom, attribute);
    return;
  }
  // With 80 columns and rows 2 to 24, cells 160 to 1919 move to 80 and on, and 1840 to 1919 become
  // blank. The ranges overlap, which std::copy allows because the target starts first.
  std::copy(cells_.begin() + static_cast<ptrdiff_t>(top * columns_),
            cells_.begin() + static_cast<ptrdiff_t>(bottom * columns_),
            cells_.begin() + static_cast<ptrdiff_t>((top - 1) * columns_));
  std::fill(cells_.begin() + static_cast<ptrdiff_t>((bottom - 1) * columns_),
            cells_.begin() + static_cast<ptrdiff_t>(bottom * columns_), Cell{' ', attribute});
  // The region stays set after the scroll, so scrolling the same rows again needs no new region
  // sequence.
  if (top == 1 && bottom == rows_) {
    if (regionTop_ != 0) resetRegion();
  } else if (regionTop_ != top || regionBottom_ != bottom) {
    setRegion(top, bottom);
  }
  useAttribute(attribute);
  // Starting in column 1 keeps the tracked position right even where the terminal driver turns the
  // line feed into a carriage return and a line feed.
  moveTo(bottom, 1);
  append("\n");  // a line feed on the region's bottom row scrolls the region
}

void VtScreen::clearRows(int top, int bottom, uint8_t attribute) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top > bottom) return;
  for (int r = top; r <= bottom; ++r) {
    for (int c = 1; c <= columns_; ++c) cell(r, c) = Cell{' ', attribute};
  }
  useAttribute(attribute);
  if (top == 1 && bottom == rows_) {
    append(vt::kClearScreen);
    return;
  }
  for (int r = top; r <= bottom; ++r) {
    moveTo(r, 1);
    append(vt::kClearLine);
  }
}

void VtScreen::bell() { append("\a"); }

// The region is set between a save and a restore of the cursor, which
// setting it would home.
void VtScreen::setRegion(int top, int bottom) {
  if (top == 1 && bottom == rows_) {
    resetRegion();
    return;
  }
  room(kSequenceRoom);
  append(vt::kSaveCursor);
  append(vt::kRegionStart);
  appendNumber(top);
  append(";");
  appendNumber(bottom);
  append(vt::kRegionEnd);
  append(vt::kRestoreCursor);
  regionTop_ = top;
  regionBottom_ = bottom;
}

void VtScreen::resetRegion() {
  append(vt::kSaveCursor);
  append(vt::kWholeScreenRegion);
  append(vt::kRestoreCursor);
  regionTop_ = 0;
  regionBottom_ = 0;
}

void VtScreen::hideCursor() {
  append(vt::kHideCursor);
  hidden_ = true;
}

void VtScreen::showCursor() {
  append(vt::kShowCursor);
  hidden_ = false;
}

void VtScreen::placeCursor(int row, int column) {
  row = std::clamp(row, 1, rows_);
  column = std::clamp(column, 1, columns_ + 1);
  if (column <= columns_) {
    moveTo(row, column);
    return;
  }
  // On 80 columns, column 81 can be reached only by writing a glyph in column 80. When the last
  // write already ended there, nothing is sent.
  if (known_ && row_ == row && column_ == column) return;
  sendCells(row, columns_, 1);
}

void VtScreen::forgetCursor() {
  known_ = false;
  // No attribute equals -1, so the next useAttribute() sends its sequence whatever the attribute
  // is.
  shownAttribute_ = -1;
}

void VtScreen::redraw() {
  forgetCursor();
  append(vt::kNormalAttributes);
  append(vt::kClearScreen);
  shownAttribute_ = 7;
  for (int r = 1; r <= rows_; ++r) sendCells(r, 1, columns_);
}

}  // namespace rp
