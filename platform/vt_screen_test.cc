/*
 * Drives a VtScreen with drawing calls and compares the escape sequences and UTF-8 it sends, byte
 * for byte, with the expected ones. Each test makes its own Terminal, whose callback gathers the
 * output; take() flushes and hands over what came since the take() before. Where sent bytes do not
 * show the result, row() reads the cells the screen keeps in memory. Expected strings depend on
 * what earlier calls in the same test left: the cursor's place, the attribute in force and the
 * scrolling region.
 */
#include "platform/vt_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rp {
namespace {

// An 80x25 screen whose sent bytes are collected.
struct Terminal {
  std::string sent;
  std::vector<size_t> pieces;
  // The callback gets this object's address as its context, so a Terminal must stay where it was
  // made.
  VtScreen screen{80, 25, &Terminal::receive, this};

  static void receive(void* context, std::string_view bytes) {
    auto* self = static_cast<Terminal*>(context);
    self->sent += bytes;
    self->pieces.push_back(bytes.size());
  }
  // What the calls so far have sent, and a fresh start.
  std::string take() {
    screen.flush();
    std::string out = sent;
    sent.clear();
    return out;
  }
  std::string row(int r) {
    std::string text;
    for (int c = 1; c <= screen.columns(); ++c) text += static_cast<char>(screen.cellByte(r, c));
    // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the text is
    // empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST(VtScreen, CellsAreSentAsGlyphsWhereTheCursorIsNotAlready) {
  Terminal t;
  t.screen.putCells(3, 5, "ab\x84", 7);
  EXPECT_EQ(t.take(), "\033[3;5H\033[0mab\xC3\xA4");
  // Right behind the last run: no cursor movement, no attribute again.
  t.screen.putCells(3, 8, "\x01", 7);
  EXPECT_EQ(t.take(), "\xE2\x98\xBA");
  // Anywhere else, and after someone else wrote, the cursor moves first.
  t.screen.putCells(4, 1, "x", 7);
  // This drops the known attribute too: y is sent with a new \033[0m although 7 was already in
  // force.
  t.screen.forgetCursor();
  t.screen.putCells(4, 2, "y", 7);
  EXPECT_EQ(t.take(), "\033[4;1Hx\033[4;2H\033[0my");
  EXPECT_EQ(t.row(3), "    ab\x84\x01");
}

TEST(VtScreen, AFullRowNeverLetsTheNextGlyphWrap) {
  Terminal t;
  t.screen.putCells(24, 1, std::string(80, '*'), 7);
  t.take();
  t.screen.putCells(25, 1, "*", 7);
  // After 80 glyphs the terminal waits behind column 80, so the next row is reached by an explicit
  // movement, not by wrapping.
  EXPECT_EQ(t.take(), "\033[25;1H*");
}

TEST(VtScreen, ScrollingTheTextAreaSetsTheRegionOnceAndKeepsTheLastRow) {
  Terminal t;
  t.screen.putCells(1, 1, "first", 7);
  t.screen.putCells(2, 1, "second", 7);
  t.screen.putCells(25, 1, "last", 7);
  t.take();
  t.screen.scrollUp(1, 24, 7);
  EXPECT_EQ(t.take(), "\0337\033[1;24r\0338\033[24;1H\n");
  EXPECT_EQ(t.screen.regionTop(), 1);
  EXPECT_EQ(t.screen.regionBottom(), 24);
  t.screen.scrollUp(1, 24, 7);
  // The region stands and the cursor is still on its bottom row, so a second scroll costs one line
  // feed.
  EXPECT_EQ(t.take(), "\n");
  EXPECT_EQ(t.row(1), "");
  EXPECT_EQ(t.row(24), "");
  EXPECT_EQ(t.row(25), "last");
  t.screen.putCells(1, 1, "x", 7);
  t.screen.scrollUp(1, 24, 7);
  EXPECT_EQ(t.row(1), "");
}

TEST(VtScreen, ScrollingOtherRowsMovesTheRegionAndTheWholeScreenHasNone) {
  Terminal t;
  t.screen.scrollUp(1, 24, 7);
  t.take();
  t.screen.scrollUp(3, 10, 7);
  EXPECT_EQ(t.take(), "\0337\033[3;10r\0338\033[10;1H\n");
  t.screen.scrollUp(1, 25, 7);
  EXPECT_EQ(t.take(), "\0337\033[r\0338\033[25;1H\n");
  // A top of 0 means that no region is set.
  EXPECT_EQ(t.screen.regionTop(), 0);
  t.screen.putCells(5, 1, "z", 7);
  t.screen.scrollUp(5, 5, 7);  // one row: cleared, nothing scrolls
  EXPECT_EQ(t.row(5), "");
  EXPECT_EQ(t.screen.regionTop(), 0);
}

TEST(VtScreen, ClearingRowsOrTheWholeScreen) {
  Terminal t;
  t.screen.putCells(3, 1, "abc", 7);
  t.screen.putCells(25, 1, "abc", 7);
  t.take();
  t.screen.clearRows(3, 4, 7);
  EXPECT_EQ(t.take(), "\033[3;1H\033[2K\033[4;1H\033[2K");
  EXPECT_EQ(t.row(3), "");
  EXPECT_EQ(t.row(25), "abc");
  t.screen.clearRows(1, 25, 7);
  EXPECT_EQ(t.take(), "\033[2J");
  EXPECT_EQ(t.row(25), "");
}

TEST(VtScreen, TheCursorBehindTheLastColumnWaitsToWrap) {
  Terminal t;
  t.screen.putCells(5, 80, "q", 7);
  t.screen.forgetCursor();
  t.take();
  t.screen.placeCursor(5, 81);
  // Only writing the last glyph again brings the terminal into the waiting state behind column 80,
  // so q is sent a second time.
  EXPECT_EQ(t.take(), "\033[5;80H\033[0mq");
  t.screen.placeCursor(5, 81);
  EXPECT_EQ(t.take(), "");
  t.screen.placeCursor(6, 1);
  EXPECT_EQ(t.take(), "\033[6;1H");
}

TEST(VtScreen, CursorVisibilityAndBell) {
  Terminal t;
  t.screen.hideCursor();
  EXPECT_TRUE(t.screen.cursorHidden());
  t.screen.bell();
  t.screen.showCursor();
  EXPECT_FALSE(t.screen.cursorHidden());
  EXPECT_EQ(t.take(), "\033[?25l\a\033[?25h");
}

TEST(VtScreen, AttributesBecomeColours) {
  struct Case {
    uint8_t attribute;
    const char* sequence;
  };
  // The colour bits of blue and red trade places between the PC and SGR. 0x1F has background 1,
  // sent as 44, and foreground 7 with the bright bit, sent as 37 and 1. In 0x82 the top bit
  // becomes 5, blinking.
  const Case cases[] = {
      {0x07, "\033[0m"},            // the terminal's normal colours
      {0x1F, "\033[0;37;44;1m"},    // bright white on blue
      {0x4E, "\033[0;33;41;1m"},    // yellow on red
      {0x70, "\033[0;30;47m"},      // black on grey
      {0x82, "\033[0;32;40;5m"},    // blinking green
  };
  for (const Case& c : cases) {
    char out[32];
    EXPECT_EQ(attributeSequence(c.attribute, out), c.sequence) << int{c.attribute};
  }
  Terminal t;
  t.screen.putCells(1, 1, "a", 0x1F);
  t.screen.putCells(1, 2, "b", 0x1F);
  t.screen.putCells(1, 3, "c", 7);
  EXPECT_EQ(t.take(), "\033[1;1H\033[0;37;44;1mab\033[0mc");
  EXPECT_EQ(t.screen.cellAttribute(1, 1), 0x1F);
}

TEST(VtScreen, CallsOutsideTheScreenAreCutToIt) {
  Terminal t;
  t.screen.putCells(0, 1, "x", 7);
  t.screen.putCells(26, 1, "x", 7);
  t.screen.putCells(1, 0, "x", 7);
  t.screen.putCells(1, 81, "x", 7);
  t.screen.clearRows(26, 30, 7);
  EXPECT_EQ(t.take(), "");
  t.screen.putCells(2, 79, "abcd", 7);
  // Columns 79 and 80 take a and b; c and d are dropped, not carried into row 3.
  EXPECT_EQ(t.row(2), std::string(78, ' ') + "ab");
  EXPECT_EQ(t.row(3), "");
}

TEST(VtScreen, RedrawShowsEveryCellAgain) {
  Terminal t;
  t.screen.putCells(1, 1, "top", 7);
  t.screen.putCells(25, 78, "end", 7);
  t.take();
  t.screen.redraw();
  std::string sent = t.take();
  EXPECT_EQ(sent.substr(0, 8), "\033[0m\033[2J");
  EXPECT_NE(sent.find("\033[1;1Htop"), std::string::npos);
  // Row 25 is sent from column 1, its blanks included, although its text starts at column 78.
  EXPECT_NE(sent.find("\033[25;1H"), std::string::npos);
  EXPECT_EQ(sent.substr(sent.size() - 3), "end");
}

TEST(VtScreen, MuchOutputGoesOutInLargePiecesWithNothingLost) {
  Terminal t;
  std::string row(80, '\xDB');  // three UTF-8 bytes each
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    int r = i % 24 + 1;
    t.screen.putCells(r, 1, row, 7);
    // Each row needs a movement, but the attribute stays the same and is sent just once, before
    // the first glyph.
    expected += "\033[" + std::to_string(r) + ";1H" + (i == 0 ? "\033[0m" : "");
    for (int c = 0; c < 80; ++c) expected += "\xE2\x96\x88";
  }
  t.screen.flush();
  EXPECT_EQ(t.sent, expected);
  ASSERT_GT(t.pieces.size(), 1u);
  // The last piece is whatever the final flush() found, so its size is not checked.
  for (size_t i = 0; i + 1 < t.pieces.size(); ++i) EXPECT_GT(t.pieces[i], 8192u);
}

}  // namespace
}  // namespace rp
