/*
 * Checks startRun() on a fake host whose version, memory, standard handles and directory hold are
 * set before the call. Start.run() gives nothing when startRun() returns, which means that the run
 * may begin, and the exit status when the start ended the process. The tests then compare the
 * console text and look at the fault handler, the cursor and the keyboard: taken over after a good
 * start, put back after a failed one.
 */
#include "driver/start.h"

#include <gtest/gtest.h>

#include <string>

#include "system/step_address.h"
#include "textio/fake_text_io.h"
#include "textio/text_io.h"

namespace rp {
namespace {

// The literal is split after \x81 because a hex escape takes in every hex digit that follows, and
// the c of "cken" is one.
const std::string kPrompt = "\r\nBeliebige Taste zum Fortsetzen dr\x81" "cken\r\n";
// The first flag marks a character device, the other two are the console bits. isConsole() wants
// the first and at least one of the others.
const DeviceInfo kConsole{true, true, true};
const DeviceInfo kDiskFile{false, false, false};
const DeviceInfo kNul{true, false, false};  // a character device, not the console

struct Start {
  // An end on an interactive console shows kPrompt and waits for a key; this one is ready for it.
  Start() { f.machine.keyboard.typed.push_back(KeyEvent{Key::kOther, false, false, "k"}); }
  std::optional<int> run() { return f.run([&] { startRun(f.process); }); }
  FakeTextIo f;
  // Refers into f and so is declared after it. A copied Start would still refer to the first one's
  // host.
  FakeHost& host = f.machine.host;
};

TEST(StartRun, FailuresInTheOrderOfTheChecks) {
  // The flags stand in the order in which startRun() tests them: stack, text store, dynamic
  // memory, stack reserve. Each of these values passes one test more than the one before it.
  Host::Memory allFail{false, false, false, false};
  Host::Memory stackOnlyFits{true, false, false, false};
  Host::Memory storeHasRoom{true, true, false, false};
  Host::Memory noReserve{true, true, true, false};
  const std::string outOfStack = "\r\nAu\xE1" "erhalb des Stapelbereichs" +
                                 std::string(" in Zeile Keine Zeilennummer in Modul RULEPORT") +
                                 " an Adresse " + std::string(stepAddress(Step::kStart).text()) +
                                 "\r\n" + kPrompt;
  // Each case but the last fails later checks as well, so the message also proves the order.
  // Version 2.0 with a stack that does not fit gives R6000, not the version message. Version 1.99
  // is below 2.0 because the major number decides first. Only the last failure comes after the
  // console was found interactive, hence its prompt.
  struct Case {
    const char* name;
    DosVersion version;
    Host::Memory memory;
    int status;
    std::string console;
    bool keyboardArmed;  // whether the watch was armed before the end
  } cases[] = {
      {"below 2.0, nothing shown", {1, 99}, allFail, 1, "", false},
      {"the stack does not fit", {2, 0}, allFail, 255,
       "\r\nLaufzeitfehler R6000\r\n- Stapel\x81" "berlauf\r\n", false},
      {"below 2.10", {2, 0}, stackOnlyFits, 1,
       "\r\nDOS 2.10 oder h\x94" "here Version erforderlich\r\n", false},
      {"no room for the text store", {2, 10}, stackOnlyFits, 1,
       "\r\nSpeicherkapazit\x84" "t reicht nicht aus\r\n", false},
      {"no dynamic memory", {3, 0}, storeHasRoom, 1, "\r\nDOS-Speicherbereich Fehler\r\n", false},
      {"too little stack left", {6, 22}, noReserve, 1, outOfStack, true},
  };
  for (const Case& c : cases) {
    Start s;
    s.host.dosVersion = c.version;
    s.host.mem = c.memory;
    EXPECT_EQ(s.run(), c.status) << c.name;
    EXPECT_EQ(s.f.machine.console.output, c.console) << c.name;
    // Whatever was taken over is back.
    EXPECT_EQ(s.host.faultHandler, nullptr) << c.name;
    EXPECT_FALSE(s.f.machine.display.cursorHidden) << c.name;
    EXPECT_FALSE(s.f.machine.keyboard.armed) << c.name;
    // armed alone cannot tell a watch that was put back from one that was not armed at all; the
    // number of armings can.
    EXPECT_EQ(s.f.machine.keyboard.arms, c.keyboardArmed ? 1 : 0) << c.name;
  }
}

TEST(StartRun, TakesOverHandlersCursorAndKeyboard) {
  Start s;
  // Shape values that the saved copy can be recognised by: takeOverCursor() must note them before
  // it hides the cursor.
  s.f.machine.display.shape = {11, 12};
  EXPECT_FALSE(s.run());
  EXPECT_NE(s.host.faultHandler, nullptr);
  EXPECT_TRUE(s.f.machine.display.cursorHidden);
  EXPECT_TRUE(s.f.machine.keyboard.armed);
  EXPECT_EQ(s.f.process.end.taken.cursorShape.start, 11);
  EXPECT_EQ(s.f.process.end.taken.cursorShape.end, 12);
  EXPECT_TRUE(s.host.directoryHeld);
  EXPECT_EQ(s.f.machine.console.output, "");
}

TEST(StartRun, ACurrentDirectoryThatAnotherRunHoldsEndsTheRunWithError70) {
  Start s;
  // The hold is the last step of the start, so everything taken before it has to be put back, and
  // the message has both location text and prompt.
  s.host.directoryHeldByOther = true;
  EXPECT_EQ(s.run(), 1);
  EXPECT_EQ(s.f.machine.console.output,
            "\r\nZugriff nicht gestattet in Zeile Keine Zeilennummer in Modul RULEPORT an Adresse " +
                std::string(stepAddress(Step::kStart).text()) + "\r\n" + kPrompt);
  EXPECT_FALSE(s.host.directoryHeld);
  EXPECT_TRUE(s.host.executions.empty());
  EXPECT_EQ(s.host.faultHandler, nullptr);
  EXPECT_FALSE(s.f.machine.display.cursorHidden);
  EXPECT_FALSE(s.f.machine.keyboard.armed);
}

TEST(StartRun, NoResourcesForTheDirectoryHoldIsAStartFailure) {
  Start s;
  // Also a failed hold, but startRun() tests for lack of memory first; in the other order this
  // would end as error 70. The message has no location text and no prompt, though the console is
  // interactive.
  s.host.holdWithoutResources = true;
  EXPECT_EQ(s.run(), 1);
  EXPECT_EQ(s.f.machine.console.output, "\r\nSpeicherkapazit\x84" "t reicht nicht aus\r\n");
  EXPECT_TRUE(s.host.executions.empty());
  EXPECT_EQ(s.host.faultHandler, nullptr);
  EXPECT_FALSE(s.f.machine.display.cursorHidden);
  EXPECT_FALSE(s.f.machine.keyboard.armed);
}

TEST(StartRun, InteractiveOnlyWhenStandardOutputAndInputAreTheConsole) {
  struct Case {
    const char* name;
    DeviceInfo output, input;
    bool interactive;
  } cases[] = {
      {"both the console", kConsole, kConsole, true},
      {"one console bit each", {true, false, true}, {true, true, false}, true},
      {"output to a file", kDiskFile, kConsole, false},
      {"input from a file", kConsole, kDiskFile, false},
      {"output to NUL", kNul, kConsole, false},
      {"input from NUL", kConsole, kNul, false},
  };
  for (const Case& c : cases) {
    Start s;
    s.f.machine.files.standardOutput = c.output;
    s.f.machine.files.standardInput = c.input;
    EXPECT_FALSE(s.run()) << c.name;
    EXPECT_EQ(s.f.process.end.interactive, c.interactive) << c.name;
  }
}

TEST(StartRun, TheFaultHandlerEndsTheRun) {
  struct Case {
    Fault fault;
    int status;
    std::string console;
  } cases[] = {
      {Fault::kDivideError, 1,
       "\r\nDivision durch Null in Zeile Keine Zeilennummer in Modul RULEPORT an Adresse " +
           std::string(stepAddress(Step::kWriteRuleRow).text()) + "\r\n"},
      {Fault::kStackOverflow, 255, "\r\nLaufzeitfehler R6000\r\n- Stapel\x81" "berlauf\r\n"},
  };
  for (const Case& c : cases) {
    Start s;
    s.f.machine.files.standardInput = kDiskFile;  // no prompt
    ASSERT_FALSE(s.run());
    // The message takes its address from the step at the time of the fault, so it must name this
    // step and not kStart.
    s.f.process.step = Step::kWriteRuleRow;
    // Calls the handler that startRun() installed, as the host would on a fault. The divide error
    // ends with a location text; the stack overflow takes the short way out, with status 255 and
    // no location.
    EXPECT_EQ(s.f.run([&] { s.host.faultHandler(c.fault); }), c.status);
    EXPECT_EQ(s.f.machine.console.output, c.console);
    EXPECT_EQ(s.host.faultHandler, nullptr);
  }
}

}  // namespace
}  // namespace rp
