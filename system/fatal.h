// Fatal errors, the stop, the break end and the end of the process.
//
// None of these returns. Every end of the process, the normal one included,
// goes through endProcess(), which closes every open file with its waiting
// bytes written (Process::closeFiles, the hook of the layer that keeps the
// files) and ends an open output statement, shows the continue prompt
// after a failure on an interactive console, puts back what the start took
// over and ends the process: exit status 0 for the normal end, 1 for every
// other end, 255 after a low-level failure.
#pragma once

#include "system/fatal_code.h"

namespace rp {

struct Process;

// The exit statuses of the process.
constexpr int kExitNormal = 0;
constexpr int kExitFailure = 1;
constexpr int kExitLowLevel = 255;

// The message of code with the location text, then the end.
[[noreturn]] void raiseFatal(Process& p, FatalCode code);
// CR LF, then raiseFatal(9006h): "STOP".
[[noreturn]] void stopRun(Process& p);
// "*Unterbrochen*" right behind the last output, then the end.
[[noreturn]] void breakRun(Process& p);
// The end sequence.
[[noreturn]] void endProcess(Process& p);

}  // namespace rp
