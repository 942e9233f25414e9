// The display on a controlling terminal that takes no control sequences:
// TERM unset, empty or "dumb". The program's text reaches it as plain
// lines (plain_screen.h); nothing on it is moved, cleared or hidden.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace rp {

// Whether a TERM value (null when unset) names a terminal that takes no
// control sequences.
bool takesNoControls(const char* term);

// The display on the terminal fd of columns x rows, made on the first call.
Display& posixPlainDisplay(int fd, int columns, int rows);

namespace terminal {
// As settleDisplay() and finishDisplay() (posix_terminal.h), for the plain
// display.
void settlePlainDisplay();
void finishPlainDisplay();
}  // namespace terminal

}  // namespace rp
