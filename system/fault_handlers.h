// The program's handler for the processor's faults: a divide error raises
// error 11; a stack overflow is the low-level failure R6000.
#pragma once

namespace rp {

struct Process;

// Takes over the faults with the program's handler, for p. Only one
// Process can have it at a time: the machine has one set of fault entries.
void armFaultHandlers(Process& p);

}  // namespace rp
