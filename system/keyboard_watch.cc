// The key handler: it runs whenever a key comes, so it touches nothing but
// the watch's atomics.
#include "system/keyboard_watch.h"

namespace rp {
namespace {

void request(KeyboardWatch& watch, uint8_t bit) {
  // A bit that is already set stays set: a combination pressed several
  // times between two checks counts once.
  watch.requests.fetch_or(bit, std::memory_order_release);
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

}  // namespace

bool handleKey(void* context, const KeyEvent& event) {
  auto& watch = *static_cast<KeyboardWatch*>(context);
  if (watch.pauseInProgress.load(std::memory_order_acquire)) {
    return handlePausedKey(watch, event);
  }
  return handleRunningKey(watch, event);
}

}  // namespace rp
