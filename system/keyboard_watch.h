// The keyboard watch: Ctrl+Break, Ctrl+NumLock and Ctrl+PrtSc noted at the
// moment they are pressed, acted on only at checkKeyboard() between two steps.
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

// The four flags. The key handler sets the requests; checkKeyboard() clears
// them when it acts on them. echoOn is the state that the echo switch
// flips; the screen writer reads it.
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
