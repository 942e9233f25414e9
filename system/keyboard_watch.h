// The keyboard watch: Ctrl+Break, Ctrl+NumLock and Ctrl+PrtSc noted at the
// moment they are pressed, acted on only at checkKeyboard() between two steps
// (system/process.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace rp {

struct Process;

// Bits of KeyboardWatch::requests.
constexpr uint8_t kBreakRequest = 0x01;
constexpr uint8_t kPauseRequest = 0x02;
constexpr uint8_t kEchoSwitch = 0x04;

// The watch's state. The key handler sets the requests and ends a pause;
// checkKeyboard() clears the requests when it acts on them and flips echoOn
// for the echo switch, which the screen writer reads.
struct KeyboardWatch {
  std::atomic<uint8_t> requests{0};
  std::atomic<bool> pauseInProgress{false};
  bool echoOn = false;  // the printer echo; touched by the program's flow only
};

// The key handler (KeyHandler of platform.h); context is the KeyboardWatch.
bool handleKey(void* context, const KeyEvent& event);

void armKeyboardWatch(Process& p);
void disarmKeyboardWatch(Process& p);

// Acts on the pending requests: the echo switch, then a pause, then a break
// (breakRun, which does not return).
void actOnKeyboard(Process& p);

}  // namespace rp
