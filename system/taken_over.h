// What the run takes over from the machine, each piece beside its put-back.
//
// A take-over notes its piece in p.end.taken as it happens, and its put-back
// does nothing for a piece that is not taken, so that an end at any moment
// puts back exactly what has been taken so far. The handlers come from the
// caller: this layer knows which pieces there are, not what they do.
#pragma once

#include "platform/platform.h"

namespace rp {

struct Process;

// Saves the cursor's shape and hides it for the run.
void takeOverCursor(Process& p);
// Shows the cursor again in its saved shape: where the end's console output
// left it after a failure, else where the run's output left it.
void putBackCursor(Process& p);

// Puts handler, with context, in front of the keyboard.
void takeOverKeyboard(Process& p, KeyHandler handler, void* context);
// Takes the key handler out; the keyboard is as it was before.
void putBackKeyboard(Process& p);

// Puts handler in place for the processor's faults.
void takeOverFaults(Process& p, FaultHandler handler);
// Puts back the fault handlers that were in place before.
void putBackFaults(Process& p);

// Puts back every piece taken, in the end's order: the cursor, the
// keyboard, the fault handlers.
void putBackAll(Process& p);

}  // namespace rp
