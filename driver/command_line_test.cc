/*
 * Runs runCommandLine() on the fake machine and checks what reaches the host's execute(), what
 * comes back and which state the program is in before, during and after the call. Every case
 * builds its own Started, so that executions, keyboard arms and scrolls are counted from a fresh
 * start. A test first scripts the fake (environment, onExecute or the cursor the interpreter
 * leaves), then calls runCommand(), then reads what was recorded. A raised error reaches the test
 * as a value in ended.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/start.h"
#include "textio/fake_text_io.h"
#include "textio/text_io.h"

namespace rp {
namespace {

// A started run on a console that is not interactive (so no prompt).
struct Started {
  // The streams are set before startRun(), so that the start already finds them. EXPECT_FALSE asks
  // whether the optional holds a value: a start that ended with status 0 would fail here too.
  explicit Started(bool redirected = false) {
    machine.files.standardInput = DeviceInfo{};
    if (redirected) machine.files.standardOutput = DeviceInfo{};
    EXPECT_FALSE(f.run([&] { startRun(p); }));
  }
  // Runs command; the exit status it returned, or -1 when the process ended.
  int runCommand(const std::string& command) {
    // Stays -1 when runCommandLine() raises, because the assignment is then never reached.
    int result = -1;
    ended = f.run([&] { result = runCommandLine(p, command); });
    return result;
  }
  // Must stay the first member: machine and p are references into it, and members are initialized
  // in the order of their declaration.
  FakeTextIo f;
  FakeMachine& machine = f.machine;
  TextIo& p = f.process;
  std::optional<int> ended;
};

TEST(RunCommandLine, RunsUpTo124BytesAndRefuses125) {
  // 124 and 125 lie on either side of kMaxCommandLength; 0 shows that an empty command is still
  // executed once.
  for (size_t length : {0u, 1u, 124u, 125u, 300u}) {
    Started s;
    const std::string command(length, 'c');
    s.runCommand(command);
    if (length <= kMaxCommandLength) {
      EXPECT_FALSE(s.ended) << length;
      ASSERT_EQ(s.machine.host.executions.size(), 1u) << length;
      EXPECT_EQ(s.machine.host.executions[0].command, command);
    } else {
      EXPECT_EQ(s.ended, 1) << length;
      EXPECT_EQ(s.p.end.lastError, 5);
      EXPECT_TRUE(s.machine.host.executions.empty());
      // Nothing was handed over before the refusal.
      EXPECT_EQ(s.machine.keyboard.arms, 1);
      EXPECT_FALSE(s.machine.display.released);
    }
  }
}

TEST(RunCommandLine, PassesTheCommandBytesUnchanged) {
  Started s;
  // Quotation marks, a byte above 7Fh, a double blank and blanks at the end would all show any
  // trimming or quoting on the way. The escape \x84 stops before the r, which is no hex digit.
  const std::string command = "copy \"C:\\A B\\Filt\x84r.pce\"  RULEPORT.FIL  ";
  s.runCommand(command);
  ASSERT_EQ(s.machine.host.executions.size(), 1u);
  EXPECT_EQ(s.machine.host.executions[0].command, command);
}

TEST(RunCommandLine, FindsTheInterpreterByComspecByteForByte) {
  const std::optional<std::string> own;  // the system's own interpreter
  struct Case {
    const char* name;
    std::vector<std::string> env;
    // Optional, so that "COMSPEC=" with nothing behind it (an empty name, passed on as it is)
    // differs from having no such entry.
    std::optional<std::string> program;
  } cases[] = {
      {"COMSPEC", {"PATH=C:\\DOS", "COMSPEC=D:\\4DOS.COM"}, "D:\\4DOS.COM"},
      {"the first of two", {"COMSPEC=A.COM", "COMSPEC=B.COM"}, "A.COM"},
      {"lower case is another name", {"comspec=C:\\X.COM"}, own},
      {"mixed case", {"ComSpec=C:\\X.COM"}, own},
      {"a longer name", {"COMSPECS=C:\\X.COM"}, own},
      {"a blank before the =", {"COMSPEC =C:\\X.COM"}, own},
      {"none", {}, own},
      {"an empty value", {"COMSPEC="}, ""},
      {"the value's own = and blanks", {"COMSPEC= C:\\A=B.COM "}, " C:\\A=B.COM "},
      {"behind the empty entry that ends the block", {"PATH=X", "", "COMSPEC=A.COM"}, own},
      // A COMSPEC that names the root's COMMAND.COM is run as named.
      {"the fallback's name given", {"COMSPEC=\\COMMAND.COM"}, "\\COMMAND.COM"},
      {"another drive's COMMAND.COM", {"COMSPEC=D:\\COMMAND.COM"}, "D:\\COMMAND.COM"},
  };
  for (const Case& c : cases) {
    Started s;
    // Can be replaced after the start, because interpreterPath() asks the host for the environment
    // at each call.
    s.machine.host.env = c.env;
    s.runCommand("copy a b");
    ASSERT_EQ(s.machine.host.executions.size(), 1u) << c.name;
    EXPECT_EQ(s.machine.host.executions[0].program, c.program) << c.name;
  }
}

// A COMMAND.COM in the root of the current drive (or any other) is a file
// that someone else may have put there: without COMSPEC it is never run.
TEST(RunCommandLine, WithoutComspecARootCommandComIsNotChosen) {
  Started s;
  s.machine.files.addFile("C:\\COMMAND.COM", "planted");
  s.machine.files.addFile("C:\\WORK\\COMMAND.COM", "planted");
  // PATH names the root that holds the file, so a search along PATH would find it as well.
  s.machine.host.env = {"PATH=C:\\"};
  s.runCommand("copy a b");
  ASSERT_EQ(s.machine.host.executions.size(), 1u);
  EXPECT_EQ(s.machine.host.executions[0].program, std::nullopt);
  EXPECT_FALSE(s.ended);
}

TEST(RunCommandLine, ReturnsTheInterpretersExitStatus) {
  for (int status : {0, 1, 255}) {
    Started s;
    s.machine.host.onExecute = [status](const FakeHost::Execution&, int* exitStatus) {
      *exitStatus = status;
      return Status::success();
    };
    // A status other than 0 is a result and raises nothing; only the Status that execute() returns
    // can do that.
    EXPECT_EQ(s.runCommand("copy a b"), status);
    EXPECT_FALSE(s.ended);
  }
}

TEST(RunCommandLine, LoadFailuresAreRaisedAfterTheProgramTookEverythingBack) {
  struct Case {
    // Only kNotEnoughMemory without the critical flag becomes 7; a critical error gives 5 whatever
    // its number.
    Status status;
    FatalCode error;
  } cases[] = {
      {Status::dosError(dos::kNotEnoughMemory), 7},
      {Status::dosError(dos::kFileNotFound), 5},
      {Status::dosError(dos::kPathNotFound), 5},
      {Status::dosError(dos::kAccessDenied), 5},
      {Status::dosError(dos::kBadFormat), 5},
      {Status::criticalError(CriticalError::kDriveNotReady), 5},
  };
  for (const Case& c : cases) {
    Started s;
    s.machine.host.onExecute = [&](const FakeHost::Execution&, int*) { return c.status; };
    s.runCommand("copy a b");
    EXPECT_EQ(s.ended, 1) << c.error;
    EXPECT_EQ(s.p.end.lastError, c.error);
    // The first arm is from startRun(), the second from takeBack().
    EXPECT_EQ(s.machine.keyboard.arms, 2);  // armed again before the raise
    EXPECT_FALSE(s.machine.display.released);
  }
}

TEST(RunCommandLine, HandsKeyboardHandlersAndCursorToTheInterpreter) {
  Started s;
  s.p.screen.cursorRow = 5;
  s.p.screen.cursorColumn = 10;
  // Shows that the callback ran; without it the expectations inside could be skipped unnoticed.
  bool checked = false;
  // The callback runs between handOver() and takeBack(), the only time at which the released state
  // can be seen.
  s.machine.host.onExecute = [&](const FakeHost::Execution&, int*) {
    EXPECT_FALSE(s.machine.keyboard.armed);
    EXPECT_EQ(s.machine.host.faultHandler, nullptr);
    EXPECT_TRUE(s.machine.display.released);
    EXPECT_EQ(s.machine.display.cursorRow, 5);
    EXPECT_EQ(s.machine.display.cursorColumn, 10);
    checked = true;
    return Status::success();
  };
  s.runCommand("copy a b");
  EXPECT_TRUE(checked);
  EXPECT_TRUE(s.machine.keyboard.armed);
  EXPECT_NE(s.machine.host.faultHandler, nullptr);
  EXPECT_FALSE(s.machine.display.released);
  EXPECT_TRUE(s.machine.display.cursorHidden);
}

TEST(RunCommandLine, GoesOnWhereTheInterpreterLeftTheCursor) {
  struct Case {
    // Row 25 lies below the text area, whose bottom row is 24. From 25,40 takeBack() writes one
    // line end: the area scrolls once and the cursor lands at 24,1, so column 40 is lost. 24,80 is
    // still inside and stays.
    int row, column;        // where the interpreter left it
    int screenRow, screenColumn;
    int scrolls;
  } cases[] = {
      {12, 5, 12, 5, 0},
      {24, 80, 24, 80, 0},  // the bottom row of the text area
      {25, 1, 24, 1, 1},    // the last row: the area scrolls
      {25, 40, 24, 1, 1},
  };
  for (const Case& c : cases) {
    Started s;
    s.machine.display.cursorAfterRelease[0] = c.row;
    s.machine.display.cursorAfterRelease[1] = c.column;
    s.runCommand("copy a b");
    EXPECT_EQ(s.p.screen.cursorRow, c.screenRow) << c.row << "," << c.column;
    EXPECT_EQ(s.p.screen.cursorColumn, c.screenColumn) << c.row << "," << c.column;
    EXPECT_EQ(s.machine.display.scrolls, c.scrolls) << c.row << "," << c.column;
  }
}

TEST(RunCommandLine, ARedirectedStreamGetsNoLineEndForTheLastRow) {
  Started s(/*redirected=*/true);
  s.machine.display.cursorAfterRelease[0] = 25;
  s.machine.display.cursorAfterRelease[1] = 1;
  s.runCommand("copy a b");
  // A line end sent for the cursor on row 25 would turn up here, in the redirected output.
  EXPECT_EQ(s.machine.console.output, "");
  EXPECT_EQ(s.machine.display.scrolls, 0);
}

}  // namespace
}  // namespace rp
