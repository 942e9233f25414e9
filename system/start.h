// The start of the run: the version, memory and stack checks, the display's
// state, the handlers and the keyboard watch, in that order.
#pragma once

namespace rp {

struct Process;

// Returns when the run may begin; every failure ends the process.
void startRun(Process& p);

}  // namespace rp
