// The key handler notes requests in atomics; actOnKeyboard() carries them
// out in the program's own flow.
#include "system/keyboard_watch.h"

#include "system/fatal.h"
#include "system/process.h"

namespace rp {

namespace {

void request(KeyboardWatch& watch, uint8_t bit) {
  // A bit that is already set stays set: a combination pressed several
  // times between two checks counts once.
  watch.requests.fetch_or(bit, std::memory_order_release);
}

// Takes bit out of the requests; true when it was pending.
bool takeRequest(KeyboardWatch& watch, uint8_t bit) {
  return (watch.requests.fetch_and(static_cast<uint8_t>(~bit), std::memory_order_acq_rel) &
          bit) != 0;
}

bool pending(const KeyboardWatch& watch, uint8_t bit) {
  return (watch.requests.load(std::memory_order_acquire) & bit) != 0;
}

// Outside a pause: only Ctrl combinations count.
bool handleRunningKey(KeyboardWatch& watch, const KeyEvent& event) {
  if (!event.ctrl) return true;
  switch (event.key) {
    case Key::kBreak:
      if (event.alt) return true;
      request(watch, kBreakRequest);
      return false;
    case Key::kNumLock:
      if (event.alt) return true;
      request(watch, kPauseRequest);
      return false;
    case Key::kPrintScreen:
      request(watch, kEchoSwitch);
      return true;
    default:
      return true;
  }
}

void endPause(KeyboardWatch& watch) {
  watch.pauseInProgress.store(false, std::memory_order_release);
}

// During a pause every key is looked at; none but Shift, Ctrl and F9 reaches
// the keyboard buffer.
bool handlePausedKey(KeyboardWatch& watch, const KeyEvent& event) {
  switch (event.key) {
    case Key::kShift:
    case Key::kCtrl:
    case Key::kF9:
      return true;
    case Key::kAlt:
    case Key::kInsert:
    case Key::kCapsLock:
    case Key::kScrollLock:
    case Key::kNumLock:  // with Ctrl as well: no effect
      return false;
    case Key::kBreak:
      // Without Ctrl the key is Scroll Lock; with Alt held it does nothing.
      if (event.ctrl && !event.alt) endPause(watch);
      return false;
    case Key::kPrintScreen:
      if (event.ctrl) request(watch, kEchoSwitch);
      endPause(watch);
      return false;
    default:
      endPause(watch);
      return false;
  }
}

void switchEcho(KeyboardWatch& watch) { watch.echoOn = !watch.echoOn; }

}  // namespace

bool handleKey(void* context, const KeyEvent& event) {
  auto& watch = *static_cast<KeyboardWatch*>(context);
  if (watch.pauseInProgress.load(std::memory_order_acquire)) {
    return handlePausedKey(watch, event);
  }
  return handleRunningKey(watch, event);
}

void armKeyboardWatch(Process& p) { p.machine.keyboard.arm(handleKey, &p.watch); }

void disarmKeyboardWatch(Process& p) { p.machine.keyboard.disarm(); }

void actOnKeyboard(Process& p) {
  KeyboardWatch& watch = p.watch;
  if (takeRequest(watch, kEchoSwitch)) switchEcho(watch);

  if (takeRequest(watch, kPauseRequest)) {
    watch.pauseInProgress.store(true, std::memory_order_release);
    // A break already pending ends the pause at once: the user asked to end
    // the run, and holding it first would only make them press a key more.
    while (watch.pauseInProgress.load(std::memory_order_acquire) &&
           !pending(watch, kBreakRequest)) {
      p.machine.keyboard.waitForKeyEvent();
      if (takeRequest(watch, kEchoSwitch)) switchEcho(watch);
    }
    endPause(watch);
    // A Ctrl+NumLock noted just before the pause began is the same pause.
    takeRequest(watch, kPauseRequest);
  }

  if (takeRequest(watch, kBreakRequest)) breakRun(p);
}

}  // namespace rp
