// Acting on the key requests that the key handler has noted, in the
// program's own flow.
#include "system/keyboard_check.h"

#include "system/fatal.h"
#include "system/taken_over.h"

namespace rp {
namespace {

// Takes bit out of the requests; true when it was pending.
bool takeRequest(KeyboardWatch& watch, uint8_t bit) {
  return (watch.requests.fetch_and(static_cast<uint8_t>(~bit), std::memory_order_acq_rel) &
          bit) != 0;
}

bool pending(const KeyboardWatch& watch, uint8_t bit) {
  return (watch.requests.load(std::memory_order_acquire) & bit) != 0;
}

void switchEcho(KeyboardWatch& watch) { watch.echoOn = !watch.echoOn; }

}  // namespace

void armKeyboardWatch(Process& p) { takeOverKeyboard(p, handleKey, &p.watch); }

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
