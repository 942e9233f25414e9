// The cells of a console window kept in memory, and what of them is still to
// be sent: the scrolls of one text area, counted, and the changed cells,
// as runs.
//
// Pure: it knows no console. The Windows display sends a batch as one
// scroll of all the rows counted (clipped to the area) and then the runs of
// changed cells, so that a million marks cost a few console calls per
// batch instead of one each. The cells are the console's characters
// (UTF-16) and attributes, so that a run is written straight from them.
// Rows and columns are 1-based.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace rp {

class ConsoleCells {
 public:
  struct Scroll {
    int top = 0, bottom = 0;  // the rows that move
    int count = 0;            // rows moved up; 0: no scroll
    uint16_t attribute = 7;   // of the rows that come in at the bottom
  };
  // count cells from row, column on, at offset() in chars() and attributes().
  struct Run {
    int row, column;
    size_t offset, count;
  };

  // glyphs: the character of each byte value (256 of them).
  // REQUIRES: columns >= 1, rows >= 1.
  ConsoleCells(int columns, int rows, const char16_t* glyphs);

  int columns() const { return columns_; }
  int rows() const { return rows_; }

  // As Display::putCells; cells outside the window are cut off.
  void put(int row, int column, std::string_view bytes, uint8_t attribute);
  // As Display::scrollUp. A scroll of other rows or another attribute than
  // the one counted must wait until the batch is sent: scrollWaits() says so.
  bool scrollWaits(int top, int bottom, uint8_t attribute) const;
  void scrollUp(int top, int bottom, uint8_t attribute);
  // Blanks rows top..bottom here only: the console is blanked by the caller.
  void blank(int top, int bottom, uint8_t attribute);
  // Every cell is to be sent again.
  void changeAll();
  // Sets the cells of row from what the console holds.
  void load(int row, const char16_t* chars, const uint16_t* attributes);

  bool pending() const { return scroll_.count > 0 || firstChanged_ <= rows_; }
  // The batch: first the scroll, then the runs. With wholeRows (the window
  // is as wide as the console's buffer, whose rows follow each other) the
  // changed cells from the first to the last are one run, else one run per
  // changed row. Both leave nothing pending.
  Scroll takeScroll();
  const std::vector<Run>& takeRuns(bool wholeRows);

  const char16_t* chars() const { return chars_.data(); }
  const uint16_t* attributes() const { return attributes_.data(); }
  char16_t charAt(int row, int column) const { return chars_[index(row, column)]; }
  uint16_t attributeAt(int row, int column) const { return attributes_[index(row, column)]; }

 private:
  struct Changed {
    int first = 1 << 30;  // first > last: none
    int last = 0;
  };

  size_t index(int row, int column) const {
    return static_cast<size_t>(row - 1) * static_cast<size_t>(columns_) +
           static_cast<size_t>(column - 1);
  }
  void mark(int row, int first, int last);
  void blankRow(int row, uint16_t attribute);

  int columns_, rows_;
  const char16_t* glyphs_;
  std::vector<char16_t> chars_;
  std::vector<uint16_t> attributes_;
  std::vector<Changed> changed_;
  int firstChanged_, lastChanged_ = 0;
  Scroll scroll_;
  Scroll rewritten_;  // count 1: the area top..bottom is sent whole in this batch
  std::vector<Run> runs_;
};

}  // namespace rp
