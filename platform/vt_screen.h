// The PC text display on a VT100/xterm terminal: the cells kept in memory
// and the escape sequences that show them, collected in one buffer.
//
// Pure: it knows no file descriptor. What it collects goes to a sink when
// the buffer is full and at flush(). Rows and columns are 1-based. The
// terminal's cursor position is tracked, so that a run of cells written
// where the last one ended needs no cursor movement. After a glyph in the
// last column the cursor is always moved before the next glyph, so the
// terminal never wraps or scrolls on its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rp {

class VtScreen {
 public:
  using Sink = void (*)(void* context, std::string_view bytes);

  // REQUIRES: columns >= 1, rows >= 2.
  VtScreen(int columns, int rows, Sink sink, void* context);
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // As Display::putCells: the bytes' glyphs (cp437.h) from row, column on.
  // Rows, columns and cells outside the screen are cut off in every call,
  // so that a wrong call costs a wrong picture and never memory.
  void putCells(int row, int column, std::string_view bytes, uint8_t attribute);
  // Scrolls rows top..bottom up by one: the scrolling region is set to them
  // (when it is not already) and a line feed is sent at its bottom row.
  void scrollUp(int top, int bottom, uint8_t attribute);
  void clearRows(int top, int bottom, uint8_t attribute);
  void bell();

  // The scrolling region: rows top..bottom, or the whole screen. The
  // cursor stays where it is.
  void setRegion(int top, int bottom);
  void resetRegion();
  // 0 when there is no region.
  int regionTop() const { return regionTop_; }
  int regionBottom() const { return regionBottom_; }

  void hideCursor();
  void showCursor();
  bool cursorHidden() const { return hidden_; }
  // Puts the terminal's cursor at row, column. A column of columns() + 1
  // leaves it behind the last column, where the terminal's next glyph
  // starts the next row (the last column's glyph is sent again for that).
  void placeCursor(int row, int column);
  // Someone else has written to the terminal: its cursor position and
  // attributes are unknown.
  void forgetCursor();
  // Clears the terminal and draws every cell again.
  void redraw();

  // Hands what has been collected to the sink.
  void flush();
  bool pending() const { return used_ > 0; }

  uint8_t cellByte(int row, int column) const { return cell(row, column).byte; }
  uint8_t cellAttribute(int row, int column) const { return cell(row, column).attribute; }

 private:
  struct Cell {
    uint8_t byte = ' ';
    uint8_t attribute = 7;
  };
  static constexpr size_t kBufferSize = 16384;
  static constexpr size_t kSequenceRoom = 64;  // the longest sequence and more

  Cell& cell(int row, int column) {
    return cells_[static_cast<size_t>((row - 1) * columns_ + (column - 1))];
  }
  const Cell& cell(int row, int column) const {
    return cells_[static_cast<size_t>((row - 1) * columns_ + (column - 1))];
  }
  void room(size_t n);
  void append(std::string_view bytes);
  void appendNumber(int value);
  void moveTo(int row, int column);
  void useAttribute(uint8_t attribute);
  void sendCells(int row, int column, int count);

  int columns_, rows_;
  Sink sink_;
  void* context_;
  std::vector<Cell> cells_;
  char buffer_[kBufferSize];
  size_t used_ = 0;
  bool known_ = false;  // the terminal's cursor is at row_, column_
  int row_ = 0, column_ = 0;
  int shownAttribute_ = -1;  // -1: unknown
  int regionTop_ = 0, regionBottom_ = 0;
  bool hidden_ = false;
};

// The SGR sequence of a PC attribute: 07h gives the terminal's normal
// colours; any other its colours (foreground bits 0-2, intensity bit 3,
// background bits 4-6, blink bit 7).
std::string_view attributeSequence(uint8_t attribute, char* out);

}  // namespace rp
