// The process: the machine and what every layer needs to end it.
//
// One Process lives for the whole run, and every operation of the program
// takes it, or the state of its own layer built on it, as its first
// argument. The fatal end needs no more than what is here: the machine,
// the end state, the running step and the keyboard watch. The one thing it
// asks of a higher layer, closing the open files, reaches it as a hook that
// text I/O hands down when it is made. Tests make one over the in-memory
// fakes.
#pragma once

#include "platform/platform.h"
#include "system/end_state.h"
#include "system/keyboard_watch.h"
#include "system/steps.h"

namespace rp {

struct Process {
  explicit Process(const Machine& m) : machine(m) {}
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  Machine machine;
  EndState end;
  Step step = Step::kStart;  // the running step, set by checkKeyboard()
  KeyboardWatch watch;
  // Ends an open output statement and closes every open file with its
  // waiting bytes; endProcess() calls it first. Set by the layer that keeps
  // the files; none when there are none.
  void (*closeFiles)(Process& p) = nullptr;
};

}  // namespace rp
