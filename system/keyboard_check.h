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

// Whether a key request is pending. Built by GCC for x86 it is one compare
// of the byte in memory and its branch: an atomic load is always made into a
// register first, and a check runs before every step. (Clang does not unroll
// a loop with an asm goto in it, and the reader's and writer's loops must
// be, so it takes the load.)
[[gnu::always_inline]] inline bool keyRequestPending(const KeyboardWatch& watch) {
#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__)) && \
    !defined(RULEPORT_PORTABLE_SCAN)
  // A byte load is atomic on x86; the asm is volatile, so it is made at
  // every check and never merged with another.
  asm goto("cmpb $0, %0\n\tjne %l[pending]" : : "m"(watch.requests) : "cc" : pending);
  return false;
pending:
  return true;
#else
  return watch.requests.load(std::memory_order_relaxed) != 0;
#endif
}

// Notes step as the running one and acts on pending key requests (one flag
// test when none).
[[gnu::always_inline]] inline void checkKeyboard(Process& p, Step step) {
  p.step = step;
  if (keyRequestPending(p.watch)) [[unlikely]] {
    actOnKeyboard(p);
  }
}

}  // namespace rp
