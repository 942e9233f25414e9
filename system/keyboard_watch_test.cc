/*
 * Checks the keyboard watch on two levels. The first two tests call handleKey() on a bare
 * KeyboardWatch and compare its return value, the request bits and the pause flag with tables. The
 * later tests arm the watch over the fake machine, press keys through its keyboard and let
 * checkKeyboard() act on what the handler noted. A press alone leaves only request bits behind;
 * echo, pause and break follow at the next check. Keys queued in typed are there for a pause to
 * consume while it waits.
 */
#include "system/keyboard_watch.h"

#include <gtest/gtest.h>

#include "system/fake_process.h"
#include "system/keyboard_check.h"
#include "system/process.h"
#include "system/taken_over.h"

namespace rp {
namespace {

// The two flags of a KeyEvent are Ctrl, then Alt; the last field holds the bytes that the key
// types.
KeyEvent ctrlKey(Key key) { return KeyEvent{key, true, false, {}}; }
KeyEvent ctrlAltKey(Key key) { return KeyEvent{key, true, true, {}}; }
KeyEvent plainKey(Key key) { return KeyEvent{key, false, false, {}}; }
// A typing key has no Key value of its own: it is kOther and carries its bytes.
KeyEvent letter(std::string_view bytes) { return KeyEvent{Key::kOther, false, false, bytes}; }

// One row of the handler tables. passedOn is the expected return value of handleKey(): false means
// that the key is swallowed.
struct KeyCase {
  const char* name;
  KeyEvent event;
  bool passedOn;
  uint8_t requests;
  bool pauseGoesOn;  // only for keys during a pause
};

// Break and NumLock count only with Ctrl and without Alt, while PrtSc counts with Ctrl whether or
// not Alt is down. Ctrl+PrtSc is noted and still passed on; the other two combinations are
// swallowed.
TEST(KeyHandler, OutsideAPause) {
  const KeyCase cases[] = {
      {"Ctrl+Break", ctrlKey(Key::kBreak), false, kBreakRequest, false},
      {"Ctrl+NumLock", ctrlKey(Key::kNumLock), false, kPauseRequest, false},
      {"Ctrl+PrtSc", ctrlKey(Key::kPrintScreen), true, kEchoSwitch, false},
      {"Ctrl+Alt+PrtSc", ctrlAltKey(Key::kPrintScreen), true, kEchoSwitch, false},
      {"Ctrl+Alt+Break", ctrlAltKey(Key::kBreak), true, 0, false},
      {"Ctrl+Alt+NumLock", ctrlAltKey(Key::kNumLock), true, 0, false},
      {"Break key alone", plainKey(Key::kBreak), true, 0, false},
      {"NumLock alone", plainKey(Key::kNumLock), true, 0, false},
      {"PrtSc alone", plainKey(Key::kPrintScreen), true, 0, false},
      {"Ctrl+letter", KeyEvent{Key::kOther, true, false, "\x01"}, true, 0, false},
      {"letter", letter("a"), true, 0, false},
      {"Shift", plainKey(Key::kShift), true, 0, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new watch for each case, since request bits stay set until something clears them.
    KeyboardWatch watch;
    EXPECT_EQ(handleKey(&watch, c.event), c.passedOn);
    EXPECT_EQ(watch.requests.load(), c.requests);
    // Even Ctrl+NumLock sets only its request bit here. The pause itself belongs to the later
    // check, not to the handler.
    EXPECT_FALSE(watch.pauseInProgress.load());
  }
}

// Keys fall into three groups here: Shift, Ctrl and F9 are passed on and the pause holds; Alt,
// Insert, the lock keys, Ctrl+NumLock and Ctrl+Alt+Break are swallowed and it holds; the rest are
// swallowed and end it. Ctrl+Break leaves no request, so that ending a pause does not also end the
// run.
TEST(KeyHandler, DuringAPause) {
  const KeyCase cases[] = {
      {"Shift", plainKey(Key::kShift), true, 0, true},
      {"Ctrl", ctrlKey(Key::kCtrl), true, 0, true},
      {"F9", plainKey(Key::kF9), true, 0, true},
      {"Alt", plainKey(Key::kAlt), false, 0, true},
      {"Insert", plainKey(Key::kInsert), false, 0, true},
      {"Caps Lock", plainKey(Key::kCapsLock), false, 0, true},
      {"Num Lock", plainKey(Key::kNumLock), false, 0, true},
      {"Scroll Lock", plainKey(Key::kScrollLock), false, 0, true},
      {"Break key without Ctrl is Scroll Lock", plainKey(Key::kBreak), false, 0, true},
      {"Ctrl+NumLock", ctrlKey(Key::kNumLock), false, 0, true},
      {"Ctrl+Alt+Break", ctrlAltKey(Key::kBreak), false, 0, true},
      {"Ctrl+Break ends it without a break", ctrlKey(Key::kBreak), false, 0, false},
      {"Ctrl+PrtSc switches the echo", ctrlKey(Key::kPrintScreen), false, kEchoSwitch, false},
      {"PrtSc alone", plainKey(Key::kPrintScreen), false, 0, false},
      {"letter", letter("a"), false, 0, false},
      {"Ctrl+letter", KeyEvent{Key::kOther, true, false, "\x01"}, false, 0, false},
      {"Alt+letter", KeyEvent{Key::kOther, false, true, "a"}, false, 0, false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyboardWatch watch;
    watch.pauseInProgress = true;
    EXPECT_EQ(handleKey(&watch, c.event), c.passedOn);
    EXPECT_EQ(watch.requests.load(), c.requests);
    EXPECT_EQ(watch.pauseInProgress.load(), c.pauseGoesOn);
  }
}

// An armed watch over the fake keyboard.
struct Watched : FakeProcess {
  // The base FakeProcess is built first, so process exists when it is armed.
  Watched() { armKeyboardWatch(process); }
  void press(const KeyEvent& event) { machine.keyboard.press(event); }
};

TEST(KeyboardWatch, ArmedKeysReachTheHandlerAndDisarmedOnesDoNot) {
  Watched f;
  f.press(ctrlKey(Key::kBreak));
  EXPECT_EQ(f.process.watch.requests.load(), kBreakRequest);
  EXPECT_TRUE(f.machine.keyboard.buffer.empty());

  // Cleared by hand because no check runs in this test; otherwise the bit of the first press would
  // still be there below.
  f.process.watch.requests = 0;
  putBackKeyboard(f.process);
  f.press(ctrlKey(Key::kBreak));
  EXPECT_EQ(f.process.watch.requests.load(), 0);
  EXPECT_FALSE(f.machine.keyboard.armed);
}

// Each request is a single bit, so repeated presses between two checks merge: after these five
// presses requests is 02h | 04h = 06h.
TEST(KeyboardWatch, ACombinationPressedSeveralTimesCountsOnce) {
  Watched f;
  for (int i = 0; i < 3; ++i) f.press(ctrlKey(Key::kPrintScreen));
  for (int i = 0; i < 2; ++i) f.press(ctrlKey(Key::kNumLock));
  // One pause: a second one would wait for a key that is never typed.
  f.machine.keyboard.typed = {letter("x")};
  // std::nullopt from run() means that the check returned and the process did not end.
  EXPECT_EQ(f.run([&] { checkKeyboard(f.process, Step::kWriteMark); }), std::nullopt);
  EXPECT_TRUE(f.process.watch.echoOn);
  EXPECT_EQ(f.process.watch.requests.load(), 0);
}

TEST(KeyboardWatch, APauseHoldsUntilAnOrdinaryKeyWhichNobodySees) {
  Watched f;
  f.press(ctrlKey(Key::kNumLock));
  f.machine.keyboard.typed = {plainKey(Key::kShift), plainKey(Key::kAlt),
                              plainKey(Key::kCapsLock), plainKey(Key::kNumLock),
                              ctrlKey(Key::kNumLock), letter("x"), letter("y")};
  EXPECT_EQ(f.run([&] { checkKeyboard(f.process, Step::kWriteMark); }), std::nullopt);
  // "x" ended the pause and was swallowed; "y" was never waited for.
  ASSERT_EQ(f.machine.keyboard.typed.size(), 1u);
  EXPECT_TRUE(f.machine.keyboard.buffer.empty());
  EXPECT_FALSE(f.process.watch.pauseInProgress.load());
  // The Ctrl+NumLock typed during the pause must not stay behind as a request for another one.
  EXPECT_EQ(f.process.watch.requests.load(), 0);
}

// A Ctrl+NumLock noted between the key that ends a pause and the check
// that sees the end is pressed between the same two checks as the pause
// itself: it counts once with it and begins no second pause.
TEST(KeyboardWatch, ACtrlNumLockTypedWithTheKeyThatEndsAPauseIsThatPause) {
  Watched f;
  f.press(ctrlKey(Key::kNumLock));
  // Both keys arrive within one wait. "x" clears pauseInProgress, so the handler treats the
  // Ctrl+NumLock behind it as outside a pause and sets kPauseRequest, which the check has to drop.
  f.machine.keyboard.keysPerWait = 2;
  f.machine.keyboard.typed = {letter("x"), ctrlKey(Key::kNumLock)};
  EXPECT_EQ(f.run([&] { checkKeyboard(f.process, Step::kWriteMark); }), std::nullopt);
  EXPECT_TRUE(f.machine.keyboard.typed.empty());
  EXPECT_EQ(f.process.watch.requests.load(), 0);
  // A second pause would wait for a key that is never typed.
  EXPECT_EQ(f.run([&] { checkKeyboard(f.process, Step::kWriteField); }), std::nullopt);
}

TEST(KeyboardWatch, CtrlBreakDuringAPauseEndsOnlyThePause) {
  Watched f;
  f.press(ctrlKey(Key::kNumLock));
  // Typed while the pause flag is set, this sets no break bit, so the check returns normally
  // instead of ending the process.
  f.machine.keyboard.typed = {ctrlKey(Key::kBreak)};
  EXPECT_EQ(f.run([&] { checkKeyboard(f.process, Step::kWriteMark); }), std::nullopt);
  EXPECT_EQ(f.process.watch.requests.load(), 0);
}

TEST(KeyboardWatch, CtrlPrtScDuringAPauseSwitchesTheEchoAndEndsThePause) {
  Watched f;
  f.press(ctrlKey(Key::kNumLock));
  // The handler sets kEchoSwitch while the check is already waiting, so the check must also act on
  // requests that arrive during its pause.
  f.machine.keyboard.typed = {ctrlKey(Key::kPrintScreen)};
  EXPECT_EQ(f.run([&] { checkKeyboard(f.process, Step::kWriteMark); }), std::nullopt);
  EXPECT_TRUE(f.process.watch.echoOn);
  EXPECT_FALSE(f.process.watch.pauseInProgress.load());
}

// The keys are pressed in another order than the check acts on them: all three bits are set, and
// their order of pressing is not recorded.
TEST(KeyboardWatch, EchoThenPauseThenBreak) {
  Watched f;
  f.press(ctrlKey(Key::kBreak));
  f.press(ctrlKey(Key::kPrintScreen));
  f.press(ctrlKey(Key::kNumLock));
  // No key is typed: the pending break ends the pause without a wait.
  std::optional<int> status = f.run([&] { checkKeyboard(f.process, Step::kWriteMark); });
  ASSERT_TRUE(status.has_value());
  // The echo was switched and the pause taken before the break ended the run.
  EXPECT_TRUE(f.process.watch.echoOn);
  EXPECT_EQ(f.process.watch.requests.load(), 0);
  EXPECT_FALSE(f.process.watch.pauseInProgress.load());
}

TEST(KeyboardWatch, TheEchoSwitchesBackOnTheSecondPress) {
  Watched f;
  // The first press turns the echo on and the second turns it off, with a check after each so that
  // the two do not merge.
  for (bool expected : {true, false}) {
    f.press(ctrlKey(Key::kPrintScreen));
    checkKeyboard(f.process, Step::kWriteMark);
    EXPECT_EQ(f.process.watch.echoOn, expected);
  }
}

// Ctrl+Alt+PrtSc is not among these keys, because the handler does take it as an echo switch.
TEST(KeyboardWatch, CtrlAltCombinationsChangeNothing) {
  Watched f;
  f.press(ctrlAltKey(Key::kBreak));
  f.press(ctrlAltKey(Key::kNumLock));
  EXPECT_EQ(f.run([&] { checkKeyboard(f.process, Step::kWriteMark); }), std::nullopt);
  // The check sets the running step even when no request is pending.
  EXPECT_EQ(f.process.step, Step::kWriteMark);
  EXPECT_FALSE(f.process.watch.echoOn);
}

}  // namespace
}  // namespace rp
