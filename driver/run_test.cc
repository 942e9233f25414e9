#include "driver/run.h"

#include <gtest/gtest.h>

#include <string>

#include "system/keyboard_check.h"
#include "system/keyboard_watch.h"
#include "system/messages.h"
#include "textio/fake_text_io.h"
#include "textio/file_output.h"
#include "textio/text_io.h"

namespace rp {
namespace {

using Op = FakeFiles::Op;
using namespace std::string_literals;

// The run opens RULEPORT.FIL by its bare name, while the fake files are looked up by full path, so
// these constants carry the fake machine's current directory.
const std::string kWorkingCopy = "C:\\WORK\\RULEPORT.FIL";
const std::string kFirstLineFile = "C:\\WORK\\RULEPORT.OUT";
const std::string kRuleTable = "C:\\WORK\\RULEPORT.CSV";

// The argument as the copy command sees it, given the command-line text.
struct ArgumentCase {
  const char* name;
  // Ends in a CR, as DOS hands over a command tail; readCommandArgument() cuts there.
  std::string tail;
  std::string command;
};

TEST(CopyCommand, FromTheCommandLineText) {
  // Two rules meet in these cases. The argument is trimmed in front only: "   a.pce  " loses three
  // blanks and keeps the two behind, inside the quotation marks. And copyCommand() looks at the
  // first and last byte alone: a single quotation mark is both, so it passes as enclosed and the
  // command holds just that one. The byte \x84 lies outside a-z and is not changed.
  const ArgumentCase cases[] = {
      {"no quotation marks", "C:\\MAIL\\FILTERS.PCE\r",
       "copy \"C:\\MAIL\\FILTERS.PCE\" RULEPORT.FIL"},
      {"blanks inside: one source", "C:\\MY MAIL\\F.PCE\r",
       "copy \"C:\\MY MAIL\\F.PCE\" RULEPORT.FIL"},
      {"quotation marks at both ends pass unchanged", "\"C:\\MY MAIL\\F.PCE\"\r",
       "copy \"C:\\MY MAIL\\F.PCE\" RULEPORT.FIL"},
      {"a quotation mark at the start only", "\"C:\\F.PCE \r",
       "copy \"\"C:\\F.PCE \" RULEPORT.FIL"},
      {"a quotation mark at the end only", "C:\\F.PCE\"\r",
       "copy \"C:\\F.PCE\"\" RULEPORT.FIL"},
      {"a quotation mark alone counts as enclosed", "\"\r", "copy \" RULEPORT.FIL"},
      {"lower case becomes upper case", "c:\\mail\\filters.pce\r",
       "copy \"C:\\MAIL\\FILTERS.PCE\" RULEPORT.FIL"},
      {"letters with diacritics stay", "c:\\m\x84il\r", "copy \"C:\\M\x84IL\" RULEPORT.FIL"},
      {"blanks before are dropped, blanks after stay", "   a.pce  \r",
       "copy \"A.PCE  \" RULEPORT.FIL"},
      {"a tab in front is not a blank", "\ta.pce\r", "copy \"\tA.PCE\" RULEPORT.FIL"},
      {"the empty argument", "\r", "copy \"\" RULEPORT.FIL"},
      {"blanks alone", "   \r", "copy \"\" RULEPORT.FIL"},
      {"the argument ends at a NUL", "a.pce\0b\r"s, "copy \"A.PCE\" RULEPORT.FIL"},
      {"the argument ends at the first CR", "a.pce\rb\r", "copy \"A.PCE\" RULEPORT.FIL"},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new process for each case, since readCommandArgument() leaves its result in the text
    // store.
    FakeTextIo f;
    f.machine.host.tail = c.tail;
    EXPECT_EQ(copyCommand(readCommandArgument(f.process)), c.command);
  }
}

// A run over the fake machine whose copy leaves nothing behind.
struct FakeRun : FakeTextIo {
  // Empty until the run has ended the process, so a test can tell "did not end" from exit status
  // 0.
  std::optional<int> status;
  void start(const std::optional<std::string>& tail) {
    machine.host.tail = tail;
    status = run([&] { runProgram(process); });
  }
};

// run says whether the command is short enough to reach the interpreter.
struct LimitCase {
  const char* name;
  std::string argument;
  bool run;
};

TEST(CopyCommand, TheCommandLineLimit) {
  // The limit is on the whole command, 124 bytes: "copy " is 5, the added quotation marks 2 and "
  // RULEPORT.FIL" 13, which leaves 104 for the argument. An argument with its own marks gets none
  // added, so it may have 106: 5 + 106 + 13 is 124 again. One byte more in either form is refused.
  const LimitCase cases[] = {
      {"104 bytes", std::string(104, 'A'), true},
      {"105 bytes", std::string(105, 'A'), false},
      {"106 bytes with its own quotation marks", "\"" + std::string(104, 'A') + "\"", true},
      {"107 bytes with its own quotation marks", "\"" + std::string(105, 'A') + "\"", false},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRun f;
    f.start(c.argument + "\r");
    ASSERT_TRUE(f.status.has_value());
    if (c.run) {
      ASSERT_EQ(f.machine.host.executions.size(), 1u);
      EXPECT_EQ(f.machine.host.executions[0].command.size(), 124u);
      EXPECT_EQ(f.process.end.lastError, 53);  // the fake copy makes no working copy
    } else {
      // The length is refused before the host is asked to run anything. No file call is recorded
      // either, because the copy comes before the first open.
      EXPECT_EQ(f.process.end.lastError, 5);
      EXPECT_TRUE(f.machine.host.executions.empty());
      EXPECT_TRUE(f.machine.files.calls.empty());
    }
  }
}

// A command line that the host could give only with a character changed
// (a fullwidth quotation mark made '"') is refused before any command is
// built: nothing is run, no file touched.
TEST(CopyCommand, ACommandLineThatTheHostCannotGiveAsItStandsIsRefused) {
  FakeRun f;
  f.start(std::nullopt);
  ASSERT_EQ(f.status, 1);
  EXPECT_EQ(f.process.end.lastError, 52);
  // Only the beginning of the message is compared; the location text behind it depends on the
  // step.
  EXPECT_NE(f.machine.console.output.find("Falscher Dateiname oder Dateinummer in Zeile"), std::string::npos);
  EXPECT_TRUE(f.machine.host.executions.empty());
  EXPECT_TRUE(f.machine.files.calls.empty());
}

TEST(CopyCommand, AFailedCopyNeverConvertsAStaleWorkingCopy) {
  FakeRun f;
  const std::string stale = "stale first line\r\n";
  f.machine.files.addFile(kWorkingCopy, stale);
  // Two results are kept apart here: the returned Status says that the interpreter could be run,
  // and exitStatus is what the interpreter itself ended with. A failed copy shows in the second
  // alone.
  f.machine.host.onExecute = [](const FakeHost::Execution&, int* exitStatus) {
    *exitStatus = 1;
    return Status::success();
  };
  f.start("MISSING.PCE\r");
  ASSERT_TRUE(f.status.has_value());
  EXPECT_NE(*f.status, 0);
  EXPECT_EQ(f.process.end.lastError, 53);
  // The stale file is there and could be opened, so a run that ignored the copy's status would
  // convert it without any error. No open and no create shows that the run ended before
  // openFile().
  EXPECT_EQ(f.machine.files.count(Op::kOpen), 0);
  EXPECT_EQ(f.machine.files.count(Op::kCreate), 0);
  EXPECT_EQ(f.machine.files.contents(kWorkingCopy), stale);
  EXPECT_FALSE(f.machine.files.exists(kFirstLineFile));
  EXPECT_FALSE(f.machine.files.exists(kRuleTable));
}

// Every key while the interpreter runs is the interpreter's, Ctrl+Break
// included: the run goes on by the interpreter's status. A request to end
// sent from outside meanwhile reaches the watch when the keyboard is taken
// back (the platform keeps it until then): the break end, before the
// failed-copy check.
TEST(CopyCommand, AKeyWhileTheInterpreterRunsIsTheInterpreters) {
  const KeyEvent ctrlBreak{Key::kBreak, true, false, ""};
  const KeyEvent typed{Key::kOther, false, false, "x"};
  struct Case {
    const char* name;
    bool copies;           // the interpreter makes the working copy
    int exitStatus;        // and ends with this
    bool sentFromOutside;  // a request to end is kept for the watch
    uint16_t lastError;    // 0: converted
  };
  // In the last case the copy is made but the status is not 0, so two ends are possible: 53 from
  // the status, or the break. Expecting kInterrupted fixes the order in runProgram(): the keyboard
  // check after runCommandLine() comes before the test of copyStatus. In the second case the
  // status is 0, and the Ctrl+Break pressed meanwhile must leave no trace.
  const Case cases[] = {
      {"Ctrl+Break ends the interpreter", false, 128 + 2, false, 53},
      {"Ctrl+Break caught, the copy made", true, 0, false, 0},
      {"a request to end from outside", true, 128 + 15, true, message::kInterrupted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRun f;
    // In the program startRun() arms the watch; FakeRun enters at runProgram(), so the test has to
    // do it.
    armKeyboardWatch(f.process);
    const std::string stale = "first\r\nrule a\r\n";
    // Differs from what the copy writes, so that the contents show afterwards whether the working
    // copy was replaced.
    f.machine.files.addFile(kWorkingCopy, stale);
    f.machine.host.onExecute = [&f, &c, ctrlBreak, typed](const FakeHost::Execution&,
                                                           int* exitStatus) {
      f.machine.keyboard.press(ctrlBreak);
      f.machine.keyboard.press(typed);
      // Goes straight to the watch's handler instead of through the fake keyboard, whose keys
      // belong to the interpreter at this moment.
      if (c.sentFromOutside) handleKey(&f.process.watch, ctrlBreak);
      if (c.copies) f.machine.files.addFile(kWorkingCopy, "copied\r\n");
      *exitStatus = c.exitStatus;
      return Status::success();
    };
    f.start("FILTERS.PCE\r");
    ASSERT_TRUE(f.status.has_value());
    EXPECT_EQ(f.process.end.lastError, c.lastError);
    EXPECT_EQ(*f.status == 0, c.lastError == 0);
    // "copied" is a first line with no record after it; the table exists all the same, because
    // startRuleTable() comes before the first test for the end of the file.
    EXPECT_EQ(f.machine.files.exists(kRuleTable), c.lastError == 0);
    if (c.lastError != 0) {
      EXPECT_EQ(f.machine.files.count(Op::kOpen), 0);
    }
    if (c.lastError == 53) {
      EXPECT_EQ(f.machine.files.contents(kWorkingCopy), stale);
    }
    // Neither of the two keys pressed during the copy may be left over for the run.
    EXPECT_TRUE(f.machine.keyboard.buffer.empty());
  }
}

// The display itself is cleared, also when the screen's output goes to a
// file.
TEST(ClearScreen, BlanksEveryRowAndHomesTheCursor) {
  for (bool redirected : {false, true}) {
    SCOPED_TRACE(redirected ? "output redirected" : "output to the display");
    FakeTextIo f;
    // Every cell is filled first, so a row that clearScreen() missed would still show its marks.
    f.machine.display.fill('#');
    f.machine.display.setCursor(7, 12);
    f.process.screen.redirected = redirected;
    // The position is kept twice, in the screen state and in the display. Both start away from 1,
    // 1, so that resetting just one of them fails the test.
    f.process.screen.cursorRow = 7;
    f.process.screen.cursorColumn = 12;
    clearScreen(f.process);
    // Includes row 25, which clearScreen() blanks with a call of its own, apart from the rows of
    // the text area.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.machine.display.row(row), "") << row;
    EXPECT_EQ(f.machine.display.cell(25, 80).attribute, 7);
    EXPECT_EQ(f.process.screen.cursorRow, 1);
    EXPECT_EQ(f.process.screen.cursorColumn, 1);
    EXPECT_EQ(f.machine.display.cursorRow, 1);
    EXPECT_EQ(f.machine.display.cursorColumn, 1);
  }
}

// A run whose copy puts filterFile in place as the working copy.
struct Conversion : FakeRun {
  explicit Conversion(std::string filterFile) {
    // The callback holds this, so a Conversion must stay where it was built: after a copy or move
    // it would still fill the first object's files.
    machine.host.onExecute = [this, data = std::move(filterFile)](const FakeHost::Execution&,
                                                                  int*) {
      machine.files.addFile(kWorkingCopy, data);
      return Status::success();
    };
  }
  // The screen's rows, from the first, up to the last non-empty one.
  std::string screen() {
    std::string rows;
    // Every row adds a line end, used or not. With five rows in use the text ends in 20 surplus
    // line ends, which the loop takes off until one is left. Empty rows between used ones stay,
    // and the case without rules depends on that.
    for (int r = 1; r <= 25; ++r) rows += machine.display.row(r) + "\n";
    while (rows.size() >= 2 && rows.substr(rows.size() - 2) == "\n\n") rows.pop_back();
    return rows;
  }
};

// Spelt out instead of built from the constants in program_identity.h, so a changed version or
// address has to be changed here too. It takes three rows; the marks begin in row 4.
const char kBanner[] =
    "RULEPORT - Exporting Eudor filter rules to a CSV table.\n"
    "RULEPORT contributors, Version 1.0 vom 15. Mai 2007.\n"
    "Siehe auch https://ruleport.example.org/software/ruleport.html\n";

// One rule as the reader expects it, nine lines long. The word "rule " does not reach the table,
// and the Transfer, Stop and Manual columns stay empty for it.
std::string nineLineRecord(const std::string& name) {
  return "rule " + name + "\r\nin\r\nwhat\r\nc\r\nv\r\nconj\r\nw2\r\nc2\r\nv2\r\n";
}

struct ScreenCase {
  const char* name;
  int rules;
  std::string screen;
};

TEST(Program, TheScreenOfAWholeRun) {
  // The empty line written after the marks ends their row. Without rules it leaves row 4 empty.
  // With 80 marks row 4 is full, and the line end must still move on by one row only: the count
  // stands in row 5, not in row 6 below an empty one.
  const ScreenCase cases[] = {
      {"no rule: an empty row before the count", 0, std::string(kBanner) + "\n0 rules.\n"},
      {"one rule", 1, std::string(kBanner) + "*\n1 rules.\n"},
      {"three rules", 3, std::string(kBanner) + "***\n3 rules.\n"},
      {"a full row of marks: no empty row", 80,
       std::string(kBanner) + std::string(80, '*') + "\n80 rules.\n"},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string filterFile = "first\r\n";
    for (int i = 0; i < c.rules; ++i) filterFile += nineLineRecord(std::to_string(i));
    Conversion f(filterFile);
    f.start("F.PCE\r");
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.screen(), c.screen);
    EXPECT_EQ(f.machine.files.contents(kFirstLineFile), "first\r\n");
  }
}

// The fake display, with a Ctrl+Break pressed while the nth progress mark
// is put on it, as the keyboard interrupt would come during that write.
class BreakOnMark final : public Display {
 public:
  // Keeps references, so the fake display and keyboard must outlive this object.
  BreakOnMark(FakeDisplay& display, FakeKeyboard& keyboard, int nth)
      : display_(display), keyboard_(keyboard), marksLeft_(nth) {}
  // Apart from putCells(), each call is passed on as it is, so the fake display's rows show what
  // the run wrote.
  bool present() override { return display_.present(); }
  int columns() override { return display_.columns(); }
  int rows() override { return display_.rows(); }
  void putCells(int row, int column, std::string_view bytes, uint8_t attribute) override {
    display_.putCells(row, column, bytes, attribute);
    // The cell is written before the key is pressed, so the nth mark is already on the screen when
    // the break arrives. This counts on the run writing its marks one at a time, as
    // convertRecords() does. The count passes 0 once, so there is one break.
    if (bytes == "*" && --marksLeft_ == 0) {
      keyboard_.press(KeyEvent{Key::kBreak, true, false, {}});
    }
  }
  void scrollUp(int top, int bottom, uint8_t attribute) override {
    display_.scrollUp(top, bottom, attribute);
  }
  void clearRows(int top, int bottom, uint8_t attribute) override {
    display_.clearRows(top, bottom, attribute);
  }
  void bell() override { display_.bell(); }
  void setCursor(int row, int column) override { display_.setCursor(row, column); }
  void readCursor(int* row, int* column) override { display_.readCursor(row, column); }
  CursorShape cursorShape() override { return display_.cursorShape(); }
  void hideCursor() override { display_.hideCursor(); }
  void showCursor(CursorShape shape) override { display_.showCursor(shape); }
  void release() override { display_.release(); }
  void takeBack(int top, int bottom) override { display_.takeBack(top, bottom); }
  void flush() override { display_.flush(); }

 private:
  FakeDisplay& display_;
  FakeKeyboard& keyboard_;
  int marksLeft_;
};

// With the break on the second mark, rule a is read, marked and written; rule b is read and
// marked, and the keyboard check before its row ends the run. So there are two marks but one row
// in the table, and rule c is not reached.
TEST(Program, ABreakDuringTheMarksKeepsTheRowsWrittenSoFar) {
  const std::string header =
      "\"Rule\";\"Transfer\";\"In/outcoming\";\"Stop\";\"Manual\";\"What\";"
      "\"Contains\";\"Value\";\"Conjunction\";\"What2\";\"Contains2\";\"Value2\"\r\n";
  const std::string firstRow =
      "\"a\";\"\";\"in\";\"\";\"\";\"what\";\"c\";\"v\";\"conj\";\"w2\";\"c2\";\"v2\"\r\n";
  FakeMachine machine;
  BreakOnMark display(machine.display, machine.keyboard, 2);
  Machine fakes = machine.machine();
  // The display has to be replaced before the TextIo is made, so this test puts its machine
  // together by hand instead of using FakeRun.
  Machine breaking{fakes.files,    fakes.console, display,
                   fakes.keyboard, fakes.printer, fakes.host};
  TextIo process(breaking);
  machine.host.onExecute = [&](const FakeHost::Execution&, int*) {
    machine.files.addFile(kWorkingCopy, "first\r\n" + nineLineRecord("a") +
                                            nineLineRecord("b") + nineLineRecord("c"));
    return Status::success();
  };
  machine.host.tail = "F.PCE\r";
  armKeyboardWatch(process);

  std::optional<int> status;
  try {
    // On the fake machine the end of the process arrives as a ProcessExit exception, caught here
    // because no FakeTextIo does it.
    runProgram(process);
  } catch (const ProcessExit& exit) {
    status = exit.status;
  }
  ASSERT_TRUE(status.has_value());
  EXPECT_NE(*status, 0);
  closeAllFiles(process);  // a no-op once the end has closed them
  EXPECT_EQ(machine.files.contents(kRuleTable), header + firstRow);
  EXPECT_EQ(machine.display.row(4), "**");
  EXPECT_EQ(machine.display.row(5), "");  // no count line
}

}  // namespace
}  // namespace rp
