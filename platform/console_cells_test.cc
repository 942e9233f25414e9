#include "platform/console_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace rp {
namespace {

constexpr int kColumns = 12, kRows = 6;

// Each byte as a character of its own, so that a cell shows which byte it got.
struct Glyphs {
  char16_t table[256];
  Glyphs() {
    for (int i = 0; i < 256; ++i) table[i] = static_cast<char16_t>(0x2500 + i);
  }
};
const Glyphs kGlyphs;

// The console's screen buffer as the batches reach it: ScrollConsoleScreenBuffer
// with the area as its clip, then the runs written in place, each running on
// into the next row.
struct Console {
  std::vector<char16_t> chars = std::vector<char16_t>(kColumns * kRows, u'?');
  std::vector<uint16_t> attributes = std::vector<uint16_t>(kColumns * kRows, 0);
  int calls = 0;

  void apply(ConsoleCells& cells, bool wholeRows) {
    ConsoleCells::Scroll s = cells.takeScroll();
    if (s.count > 0) {
      ++calls;
      for (int row = s.top; row <= s.bottom; ++row) {
        for (int column = 1; column <= kColumns; ++column) {
          size_t to = (row - 1) * kColumns + (column - 1);
          bool comesIn = row + s.count > s.bottom;
          chars[to] = comesIn ? u' ' : chars[to + s.count * kColumns];
          attributes[to] = comesIn ? s.attribute : attributes[to + s.count * kColumns];
        }
      }
    }
    for (const ConsoleCells::Run& run : cells.takeRuns(wholeRows)) {
      calls += 2;  // the characters and the attributes
      std::copy_n(cells.chars() + run.offset, run.count, chars.begin() + run.offset);
      std::copy_n(cells.attributes() + run.offset, run.count, attributes.begin() + run.offset);
    }
  }
};

void expectSame(const ConsoleCells& cells, const Console& console) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      size_t i = (row - 1) * kColumns + (column - 1);
      ASSERT_EQ(cells.charAt(row, column), console.chars[i]) << row << "," << column;
      ASSERT_EQ(cells.attributeAt(row, column), console.attributes[i]) << row << "," << column;
    }
  }
}

// Whatever the writes, scrolls and blanks between two batches, the console
// shows the cells after each batch.
TEST(ConsoleCells, EachBatchLeavesTheConsoleShowingTheCells) {
  for (bool wholeRows : {true, false}) {
    SCOPED_TRACE(wholeRows ? "whole rows" : "row by row");
    std::mt19937 random(7);
    ConsoleCells cells(kColumns, kRows, kGlyphs.table);
    Console console;
    cells.changeAll();  // the console's cells are not known yet
    console.apply(cells, wholeRows);
    for (int step = 0; step < 20000; ++step) {
      int what = static_cast<int>(random() % 100);
      uint8_t attribute = static_cast<uint8_t>(random() % 3 == 0 ? 0x1F : 7);
      if (what < 60) {
        std::string bytes(1 + random() % 5, static_cast<char>(random() % 256));
        cells.put(1 + random() % kRows, 1 + random() % kColumns, bytes, attribute);
      } else if (what < 85) {
        int top = random() % 4 == 0 ? 2 : 1;
        if (cells.scrollWaits(top, kRows - 1, attribute)) console.apply(cells, wholeRows);
        cells.scrollUp(top, kRows - 1, attribute);
      } else if (what < 88) {
        // The display sends the batch and then blanks the console itself.
        int top = 1 + random() % kRows;
        console.apply(cells, wholeRows);
        cells.blank(top, kRows, attribute);
        for (size_t i = (top - 1) * kColumns; i < console.chars.size(); ++i) {
          console.chars[i] = u' ';
          console.attributes[i] = attribute;
        }
      } else {
        console.apply(cells, wholeRows);
        ASSERT_FALSE(cells.pending());
        expectSame(cells, console);
      }
    }
    console.apply(cells, wholeRows);
    expectSame(cells, console);
  }
}

// Marks as the screen writer puts them, a scroll of the text area at each
// full row: the last row keeps what it had, and a batch of many rows costs
// no more console calls than a batch of a few cells.
TEST(ConsoleCells, ManyMarksAreOneScrollAndOneRun) {
  ConsoleCells cells(kColumns, kRows, kGlyphs.table);
  Console console;
  cells.changeAll();
  cells.put(kRows, 1, "last", 7);
  console.apply(cells, true);
  // (marks in the batch, console calls of the batch)
  const std::pair<int, int> cases[] = {{1, 2}, {3, 2}, {kColumns + 2, 3}, {100000, 2}, {100001, 2}};
  int column = 1;
  for (auto [marks, calls] : cases) {
    SCOPED_TRACE(marks);
    for (int i = 0; i < marks; ++i) {
      if (column > kColumns) {
        cells.scrollUp(1, kRows - 1, 7);
        column = 1;
      }
      cells.put(kRows - 1, column++, "*", 7);
    }
    console.calls = 0;
    console.apply(cells, true);
    EXPECT_EQ(console.calls, calls);
    expectSame(cells, console);
    EXPECT_EQ(cells.charAt(kRows, 1), kGlyphs.table[static_cast<unsigned char>('l')]);
  }
}

TEST(ConsoleCells, CellsOutsideTheWindowAreCutOff) {
  ConsoleCells cells(kColumns, kRows, kGlyphs.table);
  cells.put(1, kColumns - 1, "abc", 7);
  cells.put(0, 1, "x", 7);
  cells.put(kRows + 1, 1, "x", 7);
  cells.put(1, kColumns + 1, "x", 7);
  const auto& runs = cells.takeRuns(false);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].count, 2u);
  EXPECT_EQ(cells.charAt(1, kColumns), kGlyphs.table[static_cast<unsigned char>('b')]);
}

}  // namespace
}  // namespace rp
