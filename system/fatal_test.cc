#include "system/fatal.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "system/end_texts_test.h"
#include "system/fake_process.h"
#include "system/keyboard_check.h"
#include "system/low_level_failure.h"
#include "system/messages.h"
#include "system/process.h"
#include "system/step_address.h"
#include "system/taken_over.h"

namespace rp {
namespace {

using Op = FakeFiles::Op;

KeyEvent key(std::string_view bytes) { return KeyEvent{Key::kOther, false, false, bytes}; }

// A process in the middle of its run, on a console that is interactive or
// not, with one key ready to be typed at the continue prompt.
struct Ending {
  explicit Ending(bool interactive = false) {
    p.end.interactive = interactive;
    p.step = Step::kWriteRuleRow;
    keyboard.typed.push_back(key("k"));
  }
  // Runs body, which must end the process; returns its exit status.
  int end(const std::function<void()>& body) {
    std::optional<int> status = f.run(body);
    EXPECT_TRUE(status) << "the process did not end";
    return status.value_or(-1);
  }
  bool promptShown() const { return keyboard.keysRead > 0; }

  FakeProcess f;
  Process& p = f.process;
  const std::string& console = f.machine.console.output;
  FakeKeyboard& keyboard = f.machine.keyboard;
  FakeFiles& files = f.machine.files;
};

TEST(RaiseFatal, MessageAndLocationTextOnALineOfTheirOwn) {
  struct Case {
    FatalCode code;
    std::string text;
  } cases[] = {
      {62, "Eingabe nach Dateiende"},
      {5, "Unzul\x84" "ssiger Funktionsaufruf"},
      {1, "Fehler kann nicht ausgegeben werden"},  // an error number without a record
      {0x9000, "Zeichenkettenbereich besch\x84" "digt"},
      {0x97FF, "Fehler kann nicht ausgegeben werden"},  // the last code with location text
  };
  for (const Case& c : cases) {
    Ending e;
    EXPECT_EQ(e.end([&] { raiseFatal(e.p, c.code); }), 1) << c.code;
    EXPECT_EQ(e.p.end.lastError, c.code);
    EXPECT_EQ(e.console, "\r\n" + c.text + location(Step::kWriteRuleRow) + "\r\n") << c.code;
    EXPECT_FALSE(e.promptShown());
  }
}

TEST(RaiseFatal, NamesTheStepThatWasRunning) {
  Ending e;
  e.end([&] {
    checkKeyboard(e.p, Step::kReadConjunction);
    raiseFatal(e.p, 62);
  });
  EXPECT_NE(e.console.find(location(Step::kReadConjunction) + "\r\n"), std::string::npos)
      << e.console;
}

TEST(RaiseFatal, CodesFrom9800hHaveNoLocationTextAndNoPrompt) {
  struct Case {
    FatalCode code;
    std::string text;
  } cases[] = {
      {0x9800, "DOS 2.10 oder h\x94" "here Version erforderlich"},
      {0x9802, "Speicherkapazit\x84" "t reicht nicht aus"},
      {0x9803, "DOS-Speicherbereich Fehler"},
      {0x9804, "Far Heap besch\x84" "digt"},
      {0x9900, "Fehler kann nicht ausgegeben werden"},
  };
  for (const Case& c : cases) {
    Ending e(/*interactive=*/true);
    EXPECT_EQ(e.end([&] { raiseFatal(e.p, c.code); }), 1) << c.code;
    EXPECT_EQ(e.console, "\r\n" + c.text + "\r\n") << c.code;
    EXPECT_FALSE(e.promptShown()) << c.code;
  }
}

TEST(ContinuePrompt, FollowsTheMessageOnAnInteractiveConsole) {
  Ending e(/*interactive=*/true);
  EXPECT_EQ(e.end([&] { raiseFatal(e.p, 53); }), 1);
  EXPECT_EQ(e.console, "\r\nDatei nicht gefunden" + location(Step::kWriteRuleRow) + "\r\n" +
                           kPrompt);
  EXPECT_EQ(e.keyboard.keysRead, 1);
}

TEST(ContinuePrompt, AKeyTypedBeforeThePromptDoesNotAnswerIt) {
  Ending e(/*interactive=*/true);
  e.keyboard.buffer.push_back("early");
  e.end([&] { raiseFatal(e.p, 53); });
  // The early key was dropped and the key typed at the prompt taken.
  EXPECT_TRUE(e.keyboard.buffer.empty());
  EXPECT_TRUE(e.keyboard.typed.empty());
  EXPECT_EQ(e.keyboard.keysRead, 1);
}

TEST(ContinuePrompt, KeysTheWatchTakesOrAModifierAloneDoNotAnswerIt) {
  Ending e(/*interactive=*/true);
  armKeyboardWatch(e.p);
  e.keyboard.typed.clear();
  e.keyboard.typed.push_back(KeyEvent{Key::kBreak, true, false, "\x03"});
  e.keyboard.typed.push_back(KeyEvent{Key::kNumLock, true, false, "\x13"});
  e.keyboard.typed.push_back(KeyEvent{Key::kShift, false, false, ""});
  e.keyboard.typed.push_back(key("k"));
  EXPECT_EQ(e.end([&] { raiseFatal(e.p, 53); }), 1);
  EXPECT_TRUE(e.keyboard.typed.empty());
  EXPECT_EQ(e.keyboard.keysRead, 1);
  // The watch is taken out only after the prompt.
  EXPECT_EQ(e.keyboard.disarms, 1);
  EXPECT_FALSE(e.keyboard.armed);
}

TEST(ContinuePrompt, OnlyWhenStandardInputAndOutputAreTheConsole) {
  // interactive is decided by the start; see StartRun for how.
  for (bool interactive : {false, true}) {
    Ending e(interactive);
    e.end([&] { raiseFatal(e.p, 70); });
    EXPECT_EQ(e.promptShown(), interactive);
    EXPECT_EQ(e.console.size() >= kPrompt.size() &&
                  e.console.compare(e.console.size() - kPrompt.size(), kPrompt.size(),
                                    kPrompt) == 0,
              interactive);
  }
}

TEST(StopRun, AnEmptyLineThenStopWithLocationText) {
  Ending e;
  EXPECT_EQ(e.end([&] { stopRun(e.p); }), 1);
  EXPECT_EQ(e.p.end.lastError, 0x9006);
  EXPECT_EQ(e.console, "\r\n\r\nSTOP" + location(Step::kWriteRuleRow) + "\r\n");
}

TEST(BreakRun, InterruptedRightBehindTheOutputAndTypedKeysDropped) {
  for (bool interactive : {false, true}) {
    Ending e(interactive);
    e.keyboard.buffer.push_back("a");
    e.keyboard.buffer.push_back("b");
    EXPECT_EQ(e.end([&] { breakRun(e.p); }), 1);
    EXPECT_EQ(e.p.end.lastError, 0x800D);
    EXPECT_EQ(e.console, "*Unterbrochen*" + (interactive ? kPrompt : ""));
    EXPECT_TRUE(e.keyboard.buffer.empty());
  }
}

TEST(EndProcess, TheNormalEndWritesNothingAndExits0) {
  Ending e(/*interactive=*/true);
  EXPECT_EQ(e.end([&] { endProcess(e.p); }), 0);
  EXPECT_EQ(e.console, "");
  EXPECT_FALSE(e.promptShown());
}

// The hook of the layer that keeps the files, as it is handed down: it
// notes each call and how many keys the prompt had read by then.
struct ClosingHook {
  static inline int calls = 0;
  static inline int keysReadBefore = -1;
  static inline const FakeKeyboard* keyboard = nullptr;
  static void close(Process&) {
    ++calls;
    keysReadBefore = keyboard->keysRead;
  }
};

TEST(EndProcess, ClosesTheFilesOnceBeforeThePrompt) {
  Ending e(/*interactive=*/true);
  ClosingHook::calls = 0;
  ClosingHook::keyboard = &e.keyboard;
  e.p.closeFiles = ClosingHook::close;
  EXPECT_EQ(e.end([&] { raiseFatal(e.p, 61); }), 1);
  EXPECT_EQ(ClosingHook::calls, 1);
  EXPECT_EQ(ClosingHook::keysReadBefore, 0);
  EXPECT_TRUE(e.promptShown());
}

TEST(EndProcess, PutsBackOnlyWhatTheStartTookOver) {
  struct Case {
    bool cursor, keyboard, faults;
  } cases[] = {{false, false, false}, {true, false, false}, {true, true, true},
               {false, true, false}, {false, false, true}};
  // Fault handlers that someone else put in place before; they stay unless
  // the run took the faults over.
  const FaultHandler theirs = [](Fault) {};
  const FaultHandler ours = [](Fault) {};
  for (const Case& c : cases) {
    Ending e;
    FakeMachine& m = e.f.machine;
    m.display.shape = {6, 7};
    m.host.faultHandler = theirs;
    if (c.cursor) takeOverCursor(e.p);
    if (c.keyboard) armKeyboardWatch(e.p);
    if (c.faults) takeOverFaults(e.p, ours);
    m.display.cursorHidden = true;  // as whoever ran before left it
    m.display.shape = {0, 0};
    e.end([&] { endProcess(e.p); });
    EXPECT_EQ(m.display.cursorHidden, !c.cursor);
    EXPECT_EQ(m.display.shape.start, c.cursor ? 6 : 0);
    EXPECT_EQ(m.keyboard.disarms, c.keyboard ? 1 : 0);
    EXPECT_EQ(m.host.faultHandler, c.faults ? nullptr : theirs);
    EXPECT_EQ(m.host.exits, 1);
  }
}

// Every end that writes to the console leaves the cursor shown where that
// output ended, so that what comes next (a shell prompt) begins there and
// overwrites none of it.
TEST(EndProcess, ShowsTheCursorWhereTheMessageLeftIt) {
  struct Case {
    const char* name;
    std::function<void(Process&)> end;
  } cases[] = {
      {"a fatal error", [](Process& p) { raiseFatal(p, 62); }},
      {"the stop", [](Process& p) { stopRun(p); }},
      {"the break end", [](Process& p) { breakRun(p); }},
      {"a low-level failure", [](Process& p) { failLowLevel(p, message::kStackOverflow); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ending e;
    FakeDisplay& display = e.f.machine.display;
    takeOverCursor(e.p);
    display.cursorAfterRelease[0] = 7;  // where the console output moved it
    display.cursorAfterRelease[1] = 17;
    e.end([&] { c.end(e.p); });
    EXPECT_FALSE(display.cursorHidden);
    EXPECT_EQ(display.cursorRow, 7);
    EXPECT_EQ(display.cursorColumn, 17);
  }
}

TEST(LowLevelFailure, RuntimeErrorTextExit255AndNoPrompt) {
  struct Case {
    uint16_t record;
    std::string text;
  } cases[] = {
      {message::kStackOverflow, "R6000\r\n- Stapel\x81" "berlauf\r\n"},
      {message::kDivideByZero, "R6003\r\n- Ganzzahl dividiert durch 0\r\n"},
  };
  for (const Case& c : cases) {
    Ending e(/*interactive=*/true);
    EXPECT_EQ(e.end([&] { failLowLevel(e.p, c.record); }), 255);
    EXPECT_EQ(e.console, "\r\nLaufzeitfehler " + c.text);
    EXPECT_EQ(e.p.end.lastError, 0);
    EXPECT_FALSE(e.promptShown());
  }
}

}  // namespace
}  // namespace rp
