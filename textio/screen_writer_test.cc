/*
 * Drives the screen writer against a fake machine and compares what reaches the display, the
 * redirected stream and the printer with expected bytes and cursor positions. A test first has
 * readScreenState() fill the ScreenState from the fakes, which settles whether writes go to cells
 * or to the stream, then writes through writeText(), writeTextLine() or writeToScreen(). The first
 * two apply the width rule and the last does not, so the choice of call is part of what a test
 * checks. A fake's size or standard output changed later counts only after another
 * readScreenState().
 */
#include "textio/screen_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "textio/fake_text_io.h"
#include "textio/output_statement.h"

namespace rp {
namespace {

// The screen as the start reads it, cursor at row 1, column 1.
struct Screen {
  // The standard output is replaced before the state is read, because readScreenState() is where
  // redirected gets its value.
  explicit Screen(bool redirected = false) {
    if (redirected) f.machine.files.standardOutput = DeviceInfo{false, false, false};
    readScreenState(p);
  }
  // Moves the writer's cursor only. The display's own cursor follows at the end of the next write,
  // when writeToDisplay() calls setCursor().
  void at(int row, int column) {
    p.screen.cursorRow = row;
    p.screen.cursorColumn = column;
  }
  // One call per mark, so the width rule is applied before every single byte, unlike one text of n
  // bytes.
  void marks(int n) {
    for (int i = 0; i < n; ++i) writeText(p, "*");
  }
  // The error that body ends with, or 0.
  int error(const std::function<void()>& body) { return f.run(body) ? p.end.lastError : 0; }

  // f stays the first member: p and display are references into it and are initialised after it. A
  // copied Screen would still refer to the f of its source.
  FakeTextIo f;
  TextIo& p = f.process;
  FakeDisplay& display = f.machine.display;
};

TEST(ScreenWriter, EightyMarksFillARowAndThe81stStartsTheNext) {
  Screen s;
  s.marks(80);
  EXPECT_EQ(s.display.row(1), std::string(80, '*'));
  // Column 81 means a full row whose wrap is still pending. The cursor goes to row 2 only when
  // another byte arrives.
  EXPECT_EQ(s.p.screen.cursorColumn, 81);
  s.marks(1);
  EXPECT_EQ(s.display.row(2), "*");
  EXPECT_EQ(s.p.screen.cursorRow, 2);
  EXPECT_EQ(s.p.screen.cursorColumn, 2);
}

TEST(ScreenWriter, ALineEndAfterEightyMarksLeavesNoEmptyRow) {
  Screen s;
  s.marks(80);
  // The line end resolves the pending wrap at column 81 instead of adding to it: newLine() goes
  // from row 1 to row 2 once, so the next text lands on row 2 and not on row 3.
  writeTextLine(s.p, "");
  writeTextLine(s.p, " 80 rules.");
  EXPECT_EQ(s.display.row(2), " 80 rules.");
  EXPECT_EQ(s.p.screen.cursorRow, 3);
}

// Where an item starts, by the width rule, after some marks on row 1.
TEST(ScreenWriter, WidthRuleOnTheScreen) {
  // An item moves to a new row when it does not fit in the rest of the current one: 70 + 10 = 80
  // stays, 71 + 10 = 81 moves. At column 1 even 300 bytes get no line end, and an empty item moves
  // nothing.
  struct {
    const char* name;
    int marks;
    size_t length;
    int row;     // of the item's first byte
    int column;  // of the item's first byte
  } cases[] = {
      {"Rule wrong after 70 marks", 70, 10, 1, 71},
      {"Rule wrong after 71 marks", 71, 10, 2, 1},
      {"56 bytes at column 30", 29, 56, 2, 1},
      {"56 bytes at column 1", 0, 56, 1, 1},
      {"exactly the rest of the row", 30, 50, 1, 31},
      {"256 bytes at column 2", 1, 256, 2, 1},
      {"255 bytes at column 2", 1, 255, 2, 1},
      {"300 bytes at column 1 wrap without a line end", 0, 300, 1, 1},
      {"an empty item behind the last column", 80, 0, 1, 81},
  };
  for (const auto& c : cases) {
    Screen s;
    s.marks(c.marks);
    writeText(s.p, std::string(c.length, 'w'));
    // Follows the item from its expected start with the same late wrap as putRun(). 300 bytes from
    // row 1 fill three rows and 60 cells of row 4, so the cursor ends at row 4, column 61. An item
    // that ends a row exactly leaves column 81.
    int row = c.row, column = c.column;
    // Where the item's bytes end up, cell by cell.
    for (size_t i = 0; i < c.length; ++i) {
      if (column > 80) {
        ++row;
        column = 1;
      }
      EXPECT_EQ(s.display.cell(row, column).byte, 'w') << c.name << " byte " << i;
      ++column;
    }
    EXPECT_EQ(s.p.screen.cursorRow, row) << c.name;
    EXPECT_EQ(s.p.screen.cursorColumn, column) << c.name;
  }
}

TEST(ScreenWriter, WrapsAtTheScreenWidth) {
  Screen s;
  // Assigning replaces the fake in place, so s.display still refers to it. The second
  // readScreenState() brings the width of 40 into the state.
  s.f.machine.display = FakeDisplay(40, 25);
  readScreenState(s.p);
  writeToScreen(s.p, std::string(40, 'a') + std::string(40, 'b') + std::string(20, 'c'));
  EXPECT_EQ(s.display.row(1), std::string(40, 'a'));
  EXPECT_EQ(s.display.row(2), std::string(40, 'b'));
  EXPECT_EQ(s.display.row(3), std::string(20, 'c'));
  EXPECT_EQ(s.p.screen.cursorColumn, 21);
}

TEST(ScreenWriter, ScrollsTheTextAreaAndLeavesTheLastRow) {
  Screen s;
  for (int r = 1; r <= 25; ++r) s.display.putCells(r, 1, "row " + std::to_string(r), 7);
  // "last" overwrites the first four cells of "row 24", giving "last24". The line end at row 24,
  // the bottom of the area, then scrolls rows 1 to 24 up by one and leaves row 25 alone.
  s.at(24, 1);
  writeTextLine(s.p, "last");
  EXPECT_EQ(s.display.scrolls, 1);
  EXPECT_EQ(s.display.row(1), "row 2");
  EXPECT_EQ(s.display.row(22), "row 23");
  EXPECT_EQ(s.display.row(23), "last24");  // "last" over "row 24"
  EXPECT_EQ(s.display.row(24), "");
  EXPECT_EQ(s.display.row(25), "row 25");
  EXPECT_EQ(s.p.screen.cursorRow, 24);
  EXPECT_EQ(s.p.screen.cursorColumn, 1);
}

TEST(ScreenWriter, ALineEndOnTheLastRowScrollsTheArea) {
  Screen s;
  s.display.putCells(25, 1, "prompt", 7);
  // Row 25 lies below the text area. newLine() first pulls the cursor back to row 24 and then
  // scrolls, so the next text cannot run over the last row.
  s.at(25, 7);
  writeScreenLineEnd(s.p);
  EXPECT_EQ(s.display.scrolls, 1);
  EXPECT_EQ(s.p.screen.cursorRow, 24);
  EXPECT_EQ(s.p.screen.cursorColumn, 1);
  EXPECT_EQ(s.display.row(25), "prompt");
}

TEST(ScreenWriter, StoresTheCursorBehindEveryWrite) {
  Screen s;
  writeText(s.p, "abc");
  EXPECT_EQ(s.display.cursorRow, 1);
  EXPECT_EQ(s.display.cursorColumn, 4);
  // 3 + 77 = 80 bytes fill row 1, and the display is handed column 81, one behind its last cell.
  // The "x" then goes to row 2 and its line end leads to row 3.
  s.marks(77);
  EXPECT_EQ(s.display.cursorColumn, 81);
  writeTextLine(s.p, "x");
  EXPECT_EQ(s.display.cursorRow, 3);
  EXPECT_EQ(s.display.cursorColumn, 1);
}

TEST(ScreenWriter, ControlBytes) {
  struct {
    const char* name;
    int row, column;  // the cursor before
    // A std::string and not a char pointer, because one case holds a zero byte and needs its
    // length given.
    std::string bytes;
    int toRow, toColumn;
    std::string row5;  // row 5 afterwards, which starts as "0123456789"
  } cases[] = {
      {"TAB to the next tab stop", 5, 11, "\t", 5, 17, "0123456789"},
      {"TAB on a tab stop moves a whole stop", 5, 9, "\t", 5, 17, "01234567"},
      {"TAB writes blanks", 5, 3, "\tx", 5, 10, "01      x9"},
      {"TAB behind the last column wraps", 5, 81, "\t", 6, 9, "0123456789"},
      {"BEL does not move", 5, 4, "\a", 5, 4, "0123456789"},
      {"VT to the top", 5, 4, "\v", 1, 1, "0123456789"},
      {"FF clears the area", 5, 4, "\f", 1, 1, ""},
      {"LF starts a new line", 5, 4, "\n", 6, 1, "0123456789"},
      {"CR starts a new line", 5, 4, "\r", 6, 1, "0123456789"},
      {"right", 5, 4, "\x1C", 5, 5, "0123456789"},
      {"right at the end of a row", 5, 80, "\x1C", 6, 1, "0123456789"},
      {"right at the end of the area", 24, 80, "\x1C", 24, 80, "0123456789"},
      {"left", 5, 4, "\x1D", 5, 3, "0123456789"},
      {"left at the start of a row", 5, 1, "\x1D", 4, 80, "0123456789"},
      {"left at the top left", 1, 1, "\x1D", 1, 1, "0123456789"},
      {"up", 5, 4, "\x1E", 4, 4, "0123456789"},
      {"up at the top", 1, 4, "\x1E", 1, 4, "0123456789"},
      {"down", 5, 4, "\x1F", 6, 4, "0123456789"},
      {"down at the bottom of the area", 24, 4, "\x1F", 24, 4, "0123456789"},
      {"bytes without an action show", 5, 1, std::string("\0\x01\x08\x1B", 4), 5, 5,
       std::string("\0\x01\x08\x1B", 4) + "456789"},
  };
  // Row 5 shows whether a byte wrote cells or only moved the cursor. A TAB writes at least one
  // blank before it tests for a stop, so from column 9 it blanks columns 9 to 16 and wipes the
  // "89". Row 25 must outlast every case, FF included.
  for (const auto& c : cases) {
    Screen s;
    s.display.putCells(5, 1, "0123456789", 7);
    s.display.putCells(25, 1, "last row", 7);
    s.at(c.row, c.column);
    writeToScreen(s.p, c.bytes);
    EXPECT_EQ(s.p.screen.cursorRow, c.toRow) << c.name;
    EXPECT_EQ(s.p.screen.cursorColumn, c.toColumn) << c.name;
    EXPECT_EQ(s.display.row(5), c.row5) << c.name;
    EXPECT_EQ(s.display.row(25), "last row") << c.name;
    EXPECT_EQ(s.display.bells, c.bytes == "\a" ? 1 : 0) << c.name;
  }
}

TEST(RedirectedScreen, WritesBytesWithCrLfLineEnds) {
  Screen s(true);
  writeTextLine(s.p, "RULEPORT");
  // A lone CR and a lone LF each become CR LF in the stream, just as both start a new row on the
  // display.
  writeToScreen(s.p, "a\rb\nc");
  writeTextLine(s.p, "");
  EXPECT_EQ(s.f.machine.console.output, "RULEPORT\r\na\r\nb\r\nc\r\n");
  EXPECT_EQ(s.display.row(1), "");
  EXPECT_EQ(s.p.screen.streamColumn, 1);
}

TEST(RedirectedScreen, MarksGetALineEndBeforeThe81stAndThe161st) {
  Screen s(true);
  s.marks(170);
  std::string eighty(80, '*');
  EXPECT_EQ(s.f.machine.console.output, eighty + "\r\n" + eighty + "\r\n" + "**********");
}

TEST(RedirectedScreen, CountsColumns) {
  struct {
    std::string bytes;
    int column;
  } cases[] = {
      {"abc", 4}, {"\t", 9}, {"abcdefgh\t", 17}, {"ab\t", 9}, {"abc\v", 1},
      {"abc\f", 1}, {"abc\n", 1}, {"\x01\x07", 3},
  };
  // The stream column is 1-based: after "abcdefgh" it is 9, and the TAB gives (8 / 8 + 1) * 8 + 1
  // = 17. BEL counts as a column here, though it moves nothing on the display. Only LF makes the
  // output longer than the input, by its added CR.
  for (const auto& c : cases) {
    Screen s(true);
    writeToScreen(s.p, c.bytes);
    EXPECT_EQ(s.p.screen.streamColumn, c.column) << c.bytes;
    EXPECT_EQ(s.f.machine.console.output.size(),
              c.bytes.size() + (c.bytes.back() == '\n' ? 1 : 0));
  }
}

TEST(RedirectedScreen, HandsLongTextsOverWhole) {
  Screen s(true);
  // Far longer than the 512 bytes StreamOutput collects, so the text leaves in several pieces, the
  // last one sent by the destructor. The uint8_t column wraps on the way without putting a line
  // end into the text.
  std::string line(5000, 'x');
  writeTextLine(s.p, line);
  EXPECT_EQ(s.f.machine.console.output, line + "\r\n");
}

// The fake display and console, counting the calls that carry bytes.
struct CountingDisplay final : Display {
  explicit CountingDisplay(FakeDisplay& display) : d(display) {}
  bool present() override { return d.present(); }
  int columns() override { return d.columns(); }
  int rows() override { return d.rows(); }
  void putCells(int row, int column, std::string_view bytes, uint8_t attribute) override {
    // Only putCells() is counted; the other calls are passed on unchanged, so the wrapped fake
    // still shows the real result.
    ++puts;
    d.putCells(row, column, bytes, attribute);
  }
  void scrollUp(int top, int bottom, uint8_t attribute) override {
    d.scrollUp(top, bottom, attribute);
  }
  void clearRows(int top, int bottom, uint8_t attribute) override {
    d.clearRows(top, bottom, attribute);
  }
  void bell() override { d.bell(); }
  void setCursor(int row, int column) override { d.setCursor(row, column); }
  void readCursor(int* row, int* column) override { d.readCursor(row, column); }
  CursorShape cursorShape() override { return d.cursorShape(); }
  void hideCursor() override { d.hideCursor(); }
  void showCursor(CursorShape shape) override { d.showCursor(shape); }
  void release() override { d.release(); }
  void takeBack(int top, int bottom) override { d.takeBack(top, bottom); }
  void flush() override { d.flush(); }
  FakeDisplay& d;
  int puts = 0;
};

struct CountingConsole final : Console {
  void write(std::string_view bytes) override {
    ++writes;
    output.append(bytes);
  }
  void flush() override {}
  std::string output;
  int writes = 0;
};

TEST(ScreenWriter, PutsRunsOfCellsAndStreamPiecesNotSingleBytes) {
  FakeMachine m;
  CountingDisplay display(m.display);
  CountingConsole console;
  TextIo p(Machine{m.files, console, display, m.keyboard, m.printer, m.host});
  readScreenState(p);
  writeText(p, std::string(300, 'x'));  // rows of 80, 80, 80 and 60
  EXPECT_EQ(display.puts, 4);

  m.files.standardOutput = DeviceInfo{false, false, false};
  readScreenState(p);
  writeTextLine(p, std::string(2000, 'y'));
  EXPECT_EQ(console.output, std::string(2000, 'y') + "\r\n");
  // 2000 bytes make three pieces of 512 and one of 464. The bound leaves room for the line end to
  // be written on its own.
  EXPECT_LE(console.writes, 6);
}

// A console that lets bytes be stored straight into a small buffer, as a
// console does that collects bytes unchanged.
struct RoomyConsole final : Console {
  RoomyConsole() { giveRoom(); }
  void write(std::string_view bytes) override {
    // Bytes already stored in the buffer came first, so they are moved to output before the new
    // ones are appended; otherwise the order of the stream would change.
    takeRoom();
    output.append(bytes);
    giveRoom();
  }
  void flush() override {}
  // Does not reset nextByte_. giveRoom() has to follow before more bytes are stored, or the same
  // bytes would be appended again by the next call.
  void takeRoom() { output.append(buffer, static_cast<size_t>(nextByte_ - buffer)); }
  void giveRoom() {
    nextByte_ = buffer;
    byteRoom_ = sizeof buffer;
  }
  std::string output;
  // Small enough to fill several times within one row, so the case without room, where
  // putStreamByte() returns false, comes up often.
  char buffer[7];
};

TEST(ScreenWriter, MarksToTheRedirectedStreamStraightIntoTheConsoleAsWrittenOtherwise) {
  for (int width : {80, 40}) {
    FakeMachine m;
    RoomyConsole roomy;
    TextIo p(Machine{m.files, roomy, m.display, m.keyboard, m.printer, m.host});
    m.files.standardOutput = DeviceInfo{false, false, false};
    m.display = FakeDisplay(width, 25);
    readScreenState(p);
    Screen plain(true);
    plain.p.screen.screenWidth = width;
    for (TextIo* t : {&p, &plain.p}) {
      // Crosses the width twice, with 163 bytes for a width of 80. 0x1A lies above CR and so only
      // moves the column on, like a mark.
      for (int i = 0; i < 2 * width + 3; ++i) writeText(*t, i % 5 == 4 ? "\x1A" : "*");
      writeText(*t, "\t");
      writeText(*t, "+");
      writeTextLine(*t, "Rule wrong");
      writeText(*t, "*");
    }
    // Fetches the bytes still waiting in the buffer; without it the end of the output would be
    // missing from the comparison.
    roomy.takeRoom();
    EXPECT_EQ(roomy.output, plain.f.machine.console.output) << width;
    EXPECT_EQ(roomy.output.substr(static_cast<size_t>(width), 3), "\r\n*") << width;
  }
}

TEST(PrinterEcho, CopiesScreenBytesWithCrAsCrLf) {
  Screen s;
  s.p.watch.echoOn = true;
  writeTextLine(s.p, "Rule wrong");
  // LF goes to the printer as it is; echoToPrinter() expands only CR.
  writeText(s.p, "*\n");
  EXPECT_EQ(s.f.machine.printer.printed, "Rule wrong\r\n*\n");
}

TEST(PrinterEcho, NoCopyOfRedirectedOutput) {
  Screen s(true);
  s.p.watch.echoOn = true;
  writeTextLine(s.p, "x");
  EXPECT_EQ(s.f.machine.printer.printed, "");
}

TEST(PrinterEcho, AFailedWriteRaisesTheDeviceNumber) {
  struct {
    Status failure;
    int error;
  } cases[] = {
      {Status::dosError(dos::kAccessDenied), 57},
      {Status::dosError(dos::kFileNotFound), 57},
      {Status::criticalError(CriticalError::kDriveNotReady), 24},
      {Status::criticalError(CriticalError::kOutOfPaper), 27},
      {Status::criticalError(CriticalError::kUnknownMedia), 57},
      {Status::criticalError(CriticalError::kWriteFault), 25},
  };
  // An ordinary DOS error gives 57 whatever its code, while a critical error gets its number from
  // criticalErrorNumber(), which also yields 57 for some.
  for (const auto& c : cases) {
    Screen s;
    s.p.watch.echoOn = true;
    s.f.machine.printer.failure = c.failure;
    EXPECT_EQ(s.error([&] { writeText(s.p, "*"); }), c.error);
    // The screen has the byte before the printer fails.
    EXPECT_EQ(s.display.row(1), "*");
  }
}

TEST(ReadScreenState, SizeAndRedirection) {
  struct {
    const char* name;
    DeviceInfo standardOutput;
    int columns, rows;
    bool present;
    bool redirected;
    int width, screenRows;
  } cases[] = {
      {"console", {true, true, true}, 80, 25, true, false, 80, 25},
      {"40 columns, 50 rows", {true, true, true}, 40, 50, true, false, 40, 50},
      {"a file", {false, false, false}, 80, 25, true, true, 80, 25},
      {"a character device that is not the console", {true, false, false}, 80, 25, true,
       true, 80, 25},
      {"no display", {false, false, false}, 132, 60, false, true, 80, 25},
  };
  // Redirection follows from standard output alone, not from the display. Without a display its
  // 132 by 60 is ignored and 80 by 25 holds.
  for (const auto& c : cases) {
    FakeTextIo f;
    f.machine.files.standardOutput = c.standardOutput;
    f.machine.display = FakeDisplay(c.columns, c.rows, c.present);
    readScreenState(f.process);
    const ScreenState& s = f.process.screen;
    EXPECT_EQ(s.redirected, c.redirected) << c.name;
    EXPECT_EQ(s.screenWidth, c.width) << c.name;
    EXPECT_EQ(s.screenRows, c.screenRows) << c.name;
    EXPECT_EQ(s.areaTop, 1) << c.name;
    EXPECT_EQ(s.areaBottom, c.screenRows - 1) << c.name;
  }
}

TEST(ReadScreenState, TakesTheCursorWhereTheDisplayHasIt) {
  FakeTextIo f;
  f.machine.display.setCursor(12, 5);
  readScreenState(f.process);
  EXPECT_EQ(f.process.screen.cursorRow, 12);
  EXPECT_EQ(f.process.screen.cursorColumn, 5);
}

}  // namespace
}  // namespace rp
