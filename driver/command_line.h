// Running a command line through the command interpreter.
#pragma once

#include "textio/text.h"

namespace rp {

struct TextIo;

constexpr size_t kMaxCommandLength = 124;

// Runs command behind "/C" in the interpreter named by COMSPEC (the first
// environment entry that begins with exactly "COMSPEC=", run as named) or,
// without one, in the system's own interpreter that "\COMMAND.COM" stands
// for (Host::execute()), and waits for it. While it runs, the fault
// handlers and the keyboard watch are given back and the display is
// released with the cursor at the screen writer's position; afterwards all
// of it is taken back, the screen writer goes on where the interpreter left
// the cursor, and a cursor left on the last row scrolls the text area by
// one line end. Returns the interpreter's exit status; the command's
// result is not looked at. Errors: 5 command longer than 124 bytes (nothing
// run or changed), or the interpreter cannot be started; 7 not enough
// memory to start it. A failure to start is raised after everything has
// been taken back.
int runCommandLine(TextIo& p, Text command);

}  // namespace rp
