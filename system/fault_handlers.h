// The program's handlers for the processor's faults: a divide error raises
// error 11; a stack overflow is the low-level failure R6000.
#pragma once

namespace rp {

struct Process;

// Puts the handlers in place for p and notes it in p.end.faultsTaken.
// Only one Process can have them at a time: the machine has one set of
// fault entries.
void takeOverFaults(Process& p);
// Puts back the handlers that were in place before; does nothing when the
// program's own are not in place.
void putBackFaults(Process& p);

}  // namespace rp
