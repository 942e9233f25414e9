// Running a command line through the command interpreter.
#pragma once

#include "textio/text.h"

namespace rp {

struct Process;

constexpr size_t kMaxCommandLength = 124;

// Runs command behind "/C" in the interpreter named by COMSPEC (found byte
// for byte in the environment) or "\COMMAND.COM", and waits for it. The
// keyboard watch and the display are handed to the interpreter while it
// runs and taken back afterwards. Returns the interpreter's exit status.
// Errors: 5 command longer than 124 bytes (nothing run) or the interpreter
// cannot be started; 7 not enough memory to start it.
int runCommandLine(Process& p, Text command);

}  // namespace rp
