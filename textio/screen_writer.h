// The screen writer: text straight into the display's text area, wrapped at
// the screen width and scrolled at the bottom of the area; on redirected
// output a byte stream with CR LF line ends instead. With the printer echo
// on, every byte goes to the printer as well.
#pragma once

#include "textio/text.h"

namespace rp {

struct TextIo;

// Reads the display's state at the start: size, cursor, redirected.
void readScreenState(TextIo& p);

// The bytes of text at the cursor (no width rule here; writeText applies it).
void writeToScreen(TextIo& p, Text text);
// The screen's line end.
void writeScreenLineEnd(TextIo& p);

// The current column of the screen for the width rule, counted from 0.
int screenColumn(const TextIo& p);

}  // namespace rp
