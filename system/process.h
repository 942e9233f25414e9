// The process: the machine and every piece of state the program keeps.
//
// One Process lives for the whole run. Every operation of the program takes
// it as its first argument; tests make one over the in-memory fakes.
#pragma once

#include "driver/keyboard_watch.h"
#include "driver/run_state.h"
#include "driver/steps.h"
#include "platform/platform.h"
#include "system/end_state.h"
#include "textio/open_file.h"
#include "textio/screen_state.h"
#include "textio/text.h"

namespace rp {

struct Process {
  explicit Process(const Platform& machine) : platform(machine) {}
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  Platform platform;
  TextStore texts;
  FileTable files;
  ScreenState screen;
  int outputFile = 0;  // the output target: 0 for the screen, else a file number
  KeyboardWatch watch;
  EndState end;
  Step step = Step::kStart;  // the running step, set by checkKeyboard()
  RunState run;              // the driver's texts, count and record
};

// Runs before each step: notes the step and acts on pending key requests.
// When nothing is pending this is one flag test.
inline void checkKeyboard(Process& p, Step step) {
  p.step = step;
  if (p.watch.requests.load(std::memory_order_relaxed) != 0) [[unlikely]] {
    actOnKeyboard(p);
  }
}

}  // namespace rp
