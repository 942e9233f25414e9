// The PC text display on a terminal that takes no control sequences: the
// text that the cells receive, written as plain lines.
//
// Pure: it knows no file descriptor. A run of cells written where the last
// one ended goes straight on; cells on a later row start a new line (CR LF)
// for each row down, so that an empty row is an empty line; cells on an
// earlier row, or at an earlier column of the same row, start one new line;
// a gap before a column on the same row is filled with blanks. A scroll
// moves the rows up, so that the next cells on the bottom row are a new
// line. Bytes go out as their glyphs (cp437.h) in UTF-8, and nothing
// else is ever sent: no cursor movement, no clearing, no attributes. What
// the terminal showed is never drawn again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rp {

class PlainScreen {
 public:
  using Sink = void (*)(void* context, std::string_view bytes);

  // REQUIRES: columns >= 1, rows >= 2.
  PlainScreen(int columns, int rows, Sink sink, void* context);
  PlainScreen(const PlainScreen&) = delete;
  PlainScreen& operator=(const PlainScreen&) = delete;

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // As Display::putCells; cells beyond the last column are cut off.
  void putCells(int row, int column, std::string_view bytes);
  void scrollUp(int top, int bottom);
  // A line begun ends; the next cells begin a new one, wherever they are.
  void clearRows();
  void bell();

  // Someone else is about to write to the terminal with the cursor data on
  // row: the line is ended when that is another row, so that their text
  // begins on the cursor's line.
  void endLineBefore(int row);
  // Someone else has written: the terminal goes on at the cursor data.
  void continueAt(int row, int column);

  // Hands what has been collected to the sink.
  void flush();
  bool pending() const { return !out_.empty(); }

 private:
  static constexpr size_t kBufferSize = 16384;

  void newLine();
  void newLinesTo(int row);
  void sendIfFull();

  int columns_, rows_;
  Sink sink_;
  void* context_;
  std::string out_;
  // The cell where the terminal's next glyph lands. Until a line is begun
  // the first cells need no line end before them.
  bool begun_ = false;
  int row_ = 1, column_ = 1;
};

}  // namespace rp
