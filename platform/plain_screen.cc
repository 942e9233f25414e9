/*
 * Turns writes to screen cells into running text by remembering the cell where the next glyph
 * would land and adding blanks or line ends until the new cells fit. Everything gathers in out_,
 * which goes to the sink at flush() or once it holds kBufferSize bytes. Around foreign output,
 * endLineBefore() comes first and continueAt() after it.
 */
#include "platform/plain_screen.h"

#include <algorithm>

#include "platform/cp437.h"

namespace rp {

PlainScreen::PlainScreen(int columns, int rows, Sink sink, void* context)
    : columns_(columns), rows_(rows), sink_(sink), context_(context) {
  out_.reserve(kBufferSize + kMaxGlyphBytes * 4096);
}

void PlainScreen::putCells(int row, int column, std::string_view bytes) {
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return;
  bytes = bytes.substr(0, static_cast<size_t>(columns_ - column + 1));
  if (bytes.empty()) return;
  if (!begun_) {
    begun_ = true;
  } else if (row != row_ || column < column_) {
    newLinesTo(row);
  }
  row_ = row;
  // The difference is never negative: column_ is 1 after a line end or before a line is begun.
  out_.append(static_cast<size_t>(column - column_), ' ');
  size_t used = out_.size();
  out_.resize(used + kMaxGlyphBytes * bytes.size());
  char* end = cp437ToUtf8(bytes, out_.data() + used);
  out_.resize(static_cast<size_t>(end - out_.data()));
  column_ = column + static_cast<int>(bytes.size());
  sendIfFull();
}

void PlainScreen::scrollUp(int top, int bottom) {
  // With row_ 3, scrolling rows 1 to 3 leaves 2, so the next cells on row 3 get one line end.
  if (row_ >= top && row_ <= bottom) --row_;
}

void PlainScreen::clearRows() {
  if (begun_ && column_ > 1) newLine();
  begun_ = false;
  column_ = 1;
}

void PlainScreen::bell() {
  out_ += '\a';
  sendIfFull();
}

void PlainScreen::endLineBefore(int row) {
  if (begun_ && row != row_) {
    newLinesTo(row);
    row_ = row;
  }
}

void PlainScreen::continueAt(int row, int column) {
  begun_ = true;
  row_ = row;
  column_ = std::clamp(column, 1, columns_ + 1);
}

void PlainScreen::flush() {
  if (out_.empty()) return;
  sink_(context_, out_);
  out_.clear();
}

void PlainScreen::newLine() {
  out_ += "\r\n";
  column_ = 1;
}

void PlainScreen::newLinesTo(int row) {
  // The rows in between stayed empty: each is a line of its own.
  for (int n = row > row_ ? row - row_ : 1; n > 0; --n) newLine();
}

void PlainScreen::sendIfFull() {
  if (out_.size() >= kBufferSize) flush();
}

}  // namespace rp
