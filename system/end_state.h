// What the end of the process needs to know: the last error code, the
// console, and what the start has taken over so that the end puts back that
// and only that.
#pragma once

#include "platform/platform.h"
#include "system/fatal_code.h"

namespace rp {

struct EndState {
  FatalCode lastError = 0;
  bool interactive = false;       // standard input and output are both the console
  bool lowLevelFailure = false;   // exit status 255
  // Taken over by the start, put back by the end.
  bool cursorTaken = false;
  Display::CursorShape cursorShape;
  bool keyboardTaken = false;
  bool faultsTaken = false;
};

}  // namespace rp
