// The keyboard watch: Ctrl+Break, Ctrl+NumLock and Ctrl+PrtSc noted at the
// moment they are pressed by the key handler, acted on only between two
// steps (system/keyboard_check.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace rp {

// Bits of KeyboardWatch::requests.
constexpr uint8_t kBreakRequest = 0x01;
constexpr uint8_t kPauseRequest = 0x02;
constexpr uint8_t kEchoSwitch = 0x04;

// The watch's state. The key handler sets the requests and ends a pause;
// actOnKeyboard() clears the requests when it acts on them and flips echoOn
// for the echo switch, which the screen writer reads.
struct KeyboardWatch {
  std::atomic<uint8_t> requests{0};
  std::atomic<bool> pauseInProgress{false};
  bool echoOn = false;  // the printer echo; touched by the program's flow only
};

// The key handler (KeyHandler of platform.h); context is the KeyboardWatch.
// It may come at any moment between two instructions of the flow, so it
// touches the watch's atomics and nothing else.
bool handleKey(void* context, const KeyEvent& event);

// Ends a pause in progress.
inline void endPause(KeyboardWatch& watch) {
  watch.pauseInProgress.store(false, std::memory_order_release);
}

}  // namespace rp
