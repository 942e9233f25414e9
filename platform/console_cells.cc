/*
 * Keeps a window's cells in memory so that many writes and scrolls between two sends shrink to one
 * scroll and a few runs. Writes and scrolls change the cells at once and note, per row, the span
 * of columns the console does not show yet. Scrolls of one area are only counted, and the noted
 * spans move up with their rows. The caller asks scrollWaits() before scrollUp(), and applies the
 * scroll before the runs, because the spans already stand where the rows end up.
 */
#include "platform/console_cells.h"

#include <algorithm>

namespace rp {

// The glyph table is kept by pointer, so it must outlive the object. firstChanged_ past the last
// row means that nothing is pending.
ConsoleCells::ConsoleCells(int columns, int rows, const char16_t* glyphs)
    : columns_(columns),
      rows_(rows),
      glyphs_(glyphs),
      chars_(static_cast<size_t>(columns) * static_cast<size_t>(rows), u' '),
      attributes_(chars_.size(), 7),
      changed_(static_cast<size_t>(rows)),
      firstChanged_(rows + 1) {}

void ConsoleCells::put(int row, int column, std::string_view bytes, uint8_t attribute) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_ || bytes.empty()) return;
  // Cuts at the right edge and never wraps: with 12 columns, "abc" at column 11 gives n = 2.
  size_t n = std::min(bytes.size(), static_cast<size_t>(columns_ - column + 1));
  size_t at = index(row, column);
  for (size_t i = 0; i < n; ++i) chars_[at + i] = glyphs_[static_cast<uint8_t>(bytes[i])];
  std::fill_n(attributes_.begin() + static_cast<std::ptrdiff_t>(at), n, attribute);
  mark(row, column, column + static_cast<int>(n) - 1);
}

bool ConsoleCells::scrollWaits(int top, int bottom, uint8_t attribute) const {
  return scroll_.count > 0 &&
         (top != scroll_.top || bottom != scroll_.bottom || attribute != scroll_.attribute);
}

void ConsoleCells::scrollUp(int top, int bottom, uint8_t attribute) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  if (top > bottom) return;
  // The changes move with their rows; the row that comes in is what the
  // console's scroll leaves there.
  auto from = chars_.begin() + static_cast<std::ptrdiff_t>(index(top + 1, 1));
  auto to = chars_.begin() + static_cast<std::ptrdiff_t>(index(bottom + 1, 1));
  // The target begins before the source, so copying forward is right although they overlap.
  std::copy(from, to, chars_.begin() + static_cast<std::ptrdiff_t>(index(top, 1)));
  auto fromA = attributes_.begin() + static_cast<std::ptrdiff_t>(index(top + 1, 1));
  auto toA = attributes_.begin() + static_cast<std::ptrdiff_t>(index(bottom + 1, 1));
  std::copy(fromA, toA, attributes_.begin() + static_cast<std::ptrdiff_t>(index(top, 1)));
  std::copy(changed_.begin() + top, changed_.begin() + bottom, changed_.begin() + (top - 1));
  // The scroll itself blanks this row on the console, so its old span must not be sent.
  changed_[static_cast<size_t>(bottom - 1)] = Changed{};
  blankRow(bottom, attribute);
  // The changed rows' range moves up with them at its start; its end may
  // stay where it was, a row too far.
  if (firstChanged_ > top && firstChanged_ <= bottom) --firstChanged_;

  // Every row was marked whole and those spans moved along; only the bottom row's was just reset
  // and is marked again.
  if (rewritten_.count > 0 && rewritten_.top == top && rewritten_.bottom == bottom) {
    // The whole area is sent as it is: a scroll adds nothing to that.
    mark(bottom, 1, columns_);
    return;
  }
  scroll_.top = top;
  scroll_.bottom = bottom;
  scroll_.attribute = attribute;
  // For rows 1 to 5, the fifth scroll replaces the count by five whole rows.
  if (++scroll_.count >= bottom - top + 1) {
    // Every row of the area has come in since the batch began: the scroll
    // is nothing but the area's cells, sent as they are.
    scroll_.count = 0;
    rewritten_ = Scroll{top, bottom, 1, attribute};
    for (int row = top; row <= bottom; ++row) mark(row, 1, columns_);
  }
}

// Drops the spans of these rows but leaves a counted scroll standing, so the batch has to be sent
// before.
void ConsoleCells::blank(int top, int bottom, uint8_t attribute) {
  top = std::max(top, 1);
  bottom = std::min(bottom, rows_);
  for (int row = top; row <= bottom; ++row) {
    blankRow(row, attribute);
    changed_[static_cast<size_t>(row - 1)] = Changed{};
  }
}

void ConsoleCells::changeAll() {
  for (int row = 1; row <= rows_; ++row) mark(row, 1, columns_);
}

// Marks nothing, since the console already holds these cells.
void ConsoleCells::load(int row, const char16_t* chars, const uint16_t* attributes) {
  if (row < 1 || row > rows_) return;
  std::copy_n(chars, columns_, chars_.begin() + static_cast<std::ptrdiff_t>(index(row, 1)));
  std::copy_n(attributes, columns_, attributes_.begin() + static_cast<std::ptrdiff_t>(index(row, 1)));
}

ConsoleCells::Scroll ConsoleCells::takeScroll() {
  Scroll s = scroll_;
  scroll_.count = 0;
  return s;
}

const std::vector<ConsoleCells::Run>& ConsoleCells::takeRuns(bool wholeRows) {
  runs_.clear();
  for (int row = firstChanged_; row <= lastChanged_ && row <= rows_; ++row) {
    Changed& c = changed_[static_cast<size_t>(row - 1)];
    // The range may take in rows without a change.
    if (c.first > c.last) continue;
    size_t from = index(row, c.first);
    size_t end = index(row, c.last) + 1;
    if (wholeRows && !runs_.empty()) {
      // With 12 columns, row 1 from 11 to 12 and row 2 from 1 to 3 become offset 10, count 5.
      runs_.back().count = end - runs_.back().offset;
    } else {
      runs_.push_back(Run{row, c.first, from, end - from});
    }
    c = Changed{};
  }
  firstChanged_ = rows_ + 1;
  lastChanged_ = 0;
  rewritten_.count = 0;
  return runs_;
}

void ConsoleCells::mark(int row, int first, int last) {
  // One span per row: changes at columns 2 and 9 give 2 to 9.
  Changed& c = changed_[static_cast<size_t>(row - 1)];
  c.first = std::min(c.first, first);
  c.last = std::max(c.last, last);
  firstChanged_ = std::min(firstChanged_, row);
  lastChanged_ = std::max(lastChanged_, row);
}

void ConsoleCells::blankRow(int row, uint16_t attribute) {
  std::fill_n(chars_.begin() + static_cast<std::ptrdiff_t>(index(row, 1)), columns_, u' ');
  std::fill_n(attributes_.begin() + static_cast<std::ptrdiff_t>(index(row, 1)), columns_, attribute);
}

}  // namespace rp
