// The keyboard check before each step: what the key handler has noted is
// acted on here, in the program's own flow.
#pragma once

#include "system/process.h"
#include "system/steps.h"

namespace rp {

// Takes over the keyboard with the watch's key handler.
void armKeyboardWatch(Process& p);

// Acts on the pending requests: the echo switch, then a pause, then a break
// (breakRun, which does not return).
void actOnKeyboard(Process& p);

// Notes step as the running one and acts on pending key requests (one flag test when none).
inline void checkKeyboard(Process& p, Step step) {
  p.step = step;
  if (p.watch.requests.load(std::memory_order_relaxed) != 0) [[unlikely]] {
    actOnKeyboard(p);
  }
}

}  // namespace rp
