// The screen writer's state: cursor, text area and where the bytes go.
#pragma once

#include <cstdint>

namespace rp {

struct ScreenState {
  int cursorRow = 1;     // row of the next character, 1-based
  int cursorColumn = 1;  // column of the next character; screenWidth + 1 behind the last
  int screenWidth = 80;
  int screenRows = 25;
  int areaTop = 1;
  int areaBottom = 24;     // screenRows - 1
  uint8_t attribute = 7;   // light grey on black
  bool redirected = false; // standard output is not the console device
  uint8_t streamColumn = 1;  // column of the redirected stream, 1-based
};

}  // namespace rp
