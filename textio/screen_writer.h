// The screen writer: text straight into the display's text area, wrapped at
// the screen width and scrolled at the bottom of the area; on redirected
// output a byte stream with CR LF line ends instead. With the printer echo
// on, every byte goes to the printer as well.
#pragma once

#include "textio/text.h"
#include "textio/text_io.h"

namespace rp {

// Reads the display's state at the start: size, cursor, redirected.
void readScreenState(TextIo& p);

// The bytes of text at the cursor (no width rule here; writeText applies it).
void writeToScreen(TextIo& p, Text text);
// The screen's line end.
void writeScreenLineEnd(TextIo& p);

// The current column of the screen for the width rule, counted from 0.
int screenColumn(const TextIo& p);

// Puts c straight into the console's buffer as writeText() would; false, doing nothing, if not.
// It can when the screen is redirected, c only moves the column on, the
// width rule puts no line end before it and the buffer has room.
inline bool putStreamByte(TextIo& p, char c) {
  ScreenState& s = p.screen;
  const int column = static_cast<uint8_t>(s.streamColumn - 1);
  if (!s.redirected || static_cast<unsigned char>(c) <= 0x0D ||
      !(column < s.screenWidth || s.screenWidth == 255) || !p.machine.console.putByte(c)) {
    return false;
  }
  ++s.streamColumn;
  return true;
}

}  // namespace rp
