// What the end of the process needs to know: the last error code, the
// console, and what the start has taken over so that the end puts back that
// and only that.
#pragma once

#include "platform/platform.h"
#include "system/fatal_code.h"

namespace rp {

// The pieces of the machine that the run has taken over, one field each.
// Only system/taken_over.h sets and clears them.
struct TakenOver {
  bool cursor = false;                  // hidden for the run
  Display::CursorShape cursorShape;     // the shape it had, shown again at the end
  KeyHandler keyHandler = nullptr;      // in front of the keyboard while set
  void* keyContext = nullptr;
  FaultHandler faultHandler = nullptr;  // in place for the faults while set
};

struct EndState {
  FatalCode lastError = 0;
  bool interactive = false;       // standard input and output are both the console
  bool lowLevelFailure = false;   // exit status 255
  TakenOver taken;
};

}  // namespace rp
