/*
 * Drives a PlainScreen through short call sequences and compares the exact bytes its sink
 * receives, including where line ends and blanks fall. The sequences of the first test sit in one
 * table and run on a fresh Terminal each; two further tests cover the full byte range and the
 * moment of sending.
 */
#include "platform/plain_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace rp {
namespace {

// A small screen (5 columns, 4 rows) whose sent bytes are collected.
struct Terminal {
  std::string sent;
  // The screen keeps this as its context, so a Terminal must stay where it was built.
  PlainScreen screen{5, 4, &Terminal::receive, this};

  static void receive(void* context, std::string_view bytes) {
    static_cast<Terminal*>(context)->sent += bytes;
  }
  std::string take() {
    // Short output stays collected below the buffer limit, so sent would still be empty without
    // this.
    screen.flush();
    return sent;
  }
};

TEST(PlainScreen, WritesWhatTheCellsReceiveAsLines) {
  struct Case {
    const char* what;
    std::function<void(PlainScreen&)> calls;
    std::string sent;
  };
  const Case cases[] = {
      {"rows one below the other",
       [](PlainScreen& s) {
         s.putCells(1, 1, "abc");
         s.putCells(2, 1, "de");
       },
       "abc\r\nde"},
      {"cells behind the last run go on, a wrap starts a line",
       [](PlainScreen& s) {
         for (int c = 1; c <= 5; ++c) s.putCells(1, c, "*");
         s.putCells(2, 1, "*");
       },
       "*****\r\n*"},
      {"a scroll makes the same bottom row a new line",
       [](PlainScreen& s) {
         s.putCells(3, 1, "x");
         s.scrollUp(1, 3);
         s.putCells(3, 1, "y");
       },
       "x\r\ny"},
      {"a scroll from the top row keeps the line begun",
       [](PlainScreen& s) {
         s.putCells(1, 1, "x");
         // row_ goes from 1 to 0, so writing row 1 again counts as one row down.
         s.scrollUp(1, 3);
         s.putCells(1, 1, "y");
       },
       "x\r\ny"},
      {"an empty row between is an empty line, also where the area scrolls",
       [](PlainScreen& s) {
         s.putCells(1, 1, "a");
         s.putCells(3, 1, "b");
         s.scrollUp(1, 3);
         // Two scrolls take row_ from 3 to 1, so row 3 is two line ends away.
         s.scrollUp(1, 3);
         s.putCells(3, 1, "c");
       },
       "a\r\n\r\nb\r\n\r\nc"},
      {"a gap on the row is blanks",
       [](PlainScreen& s) {
         s.putCells(1, 1, "a");
         s.putCells(1, 4, "b");
       },
       "a  b"},
      {"an earlier column of the same row starts a line",
       [](PlainScreen& s) {
         s.putCells(2, 3, "a");
         s.putCells(2, 1, "b");
       },
       "  a\r\nb"},
      {"cells beyond the last column and outside the screen are cut",
       [](PlainScreen& s) {
         // Only columns 4 and 5 are left, so the c is cut; columns 1 to 3 become blanks.
         s.putCells(1, 4, "abc");
         s.putCells(5, 1, "z");
         s.putCells(1, 6, "z");
       },
       "   ab"},
      {"the clear at the start sends nothing, a clear after text ends its line",
       [](PlainScreen& s) {
         s.clearRows();
         s.putCells(1, 1, "a");
         s.clearRows();
         s.putCells(1, 1, "b");
       },
       "a\r\nb"},
      {"the interpreter's turn: the line ends before it, the program goes on after",
       [](PlainScreen& s) {
         s.putCells(3, 1, "c");
         // Sends the line end and moves row_ to 4, so the later cells on row 4 add none.
         s.endLineBefore(4);
         s.continueAt(4, 1);
         s.putCells(4, 1, "*");
       },
       "c\r\n*"},
      {"no line end when the cursor is still on the line",
       [](PlainScreen& s) {
         s.putCells(2, 1, "ab");
         s.endLineBefore(2);
         s.continueAt(2, 3);
         s.putCells(2, 3, "c");
       },
       "abc"},
      {"the bell is the one control byte", [](PlainScreen& s) { s.bell(); }, "\a"},
  };
  for (const Case& c : cases) {
    Terminal t;
    c.calls(t.screen);
    EXPECT_EQ(t.take(), c.sent) << c.what;
  }
}

TEST(PlainScreen, EveryByteIsItsGlyphAndNoneIsAControl) {
  Terminal t;
  PlainScreen wide(256, 2, &Terminal::receive, &t);
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  wide.putCells(1, 1, all);
  wide.flush();
  EXPECT_EQ(t.sent.find('\033'), std::string::npos);
  // The unsigned type matters: as signed char, UTF-8 bytes from 80h up would compare as negative.
  for (unsigned char c : t.sent) EXPECT_GE(c, 0x20) << "a control byte is sent";
  EXPECT_NE(t.sent.find("\xC3\xBC"), std::string::npos);  // 81h: the u with umlaut
}

TEST(PlainScreen, SendsOnlyAtFlushOrWhenTheBufferIsFull) {
  Terminal t;
  t.screen.putCells(1, 1, "abc");
  EXPECT_EQ(t.sent, "");
  PlainScreen big(4096, 2, &Terminal::receive, &t);
  std::string row(4096, 'x');
  // Each run after the first adds CR LF before it, so four make 4 * 4096 + 6 = 16390 bytes and
  // pass 16384; the fifth stays collected.
  for (int i = 0; i < 5; ++i) big.putCells(1 + i % 2, 1, row);
  EXPECT_GE(t.sent.size(), 16384u);
}

}  // namespace
}  // namespace rp
