// The signals that ask the process to end, on POSIX: SIGINT (Ctrl+Break
// from outside the terminal), SIGTERM, SIGHUP, and every other signal whose
// default action ends the process and that is not a crash: SIGQUIT,
// SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
// SIGPWR, SIGSTKFLT and the real-time signals.
//
// Once installed, none of them ends the process by itself. Each one goes to
// the program's key handler as Ctrl+Break, from the signal handler itself
// (the key handler touches only atomics); all but SIGINT go twice, so that
// a request to end ends a pause as well, and from then on no key is waited
// for. One that comes while there is no key handler (while the interpreter
// runs, say) is kept and goes to the next handler set, once. While a child
// runs, SIGINT, SIGTERM and SIGHUP are also passed on to it.
//
// A signal key typed at the terminal (Ctrl+C or Ctrl+\ raising SIGINT or
// SIGQUIT) while the key handler is taken out is not a request at all: the
// keys belong to the program that has the terminal then (the interpreter),
// which the terminal sends the signal to as well. It is noted nowhere.
//
// A signal that was ignored when the process started is not caught: it
// stays ignored (posix_inherited_signals.h).
//
// A SIGXFSZ that this process's own write caused (the file size limit) is
// left to that write, which comes back short like a write to a full disk.
#pragma once

#include <signal.h>

#include "platform/platform.h"

namespace rp::end_signals {

// Catches the signals from now on, for the rest of the process; wake runs
// (in the signal handler) after each one. Later calls do nothing.
void install(void (*wake)());

// Sets the key handler, or takes it out with nullptr. A request kept while
// there was none goes to the new one at once. Taking a handler out hands
// the terminal's keys to another program until the next one is set.
void setHandler(KeyHandler handler, void* context);

// True once any of them but SIGINT has come: the process is asked to end
// and waits for no key.
bool endRequested();

// True once any of them has come as a request (SIGINT included; a signal
// key that belonged to another program, or this process's own SIGXFSZ, is
// none). Async-signal-safe.
bool signalled();

// The child to pass SIGINT, SIGTERM and SIGHUP on to; 0 for none.
void setChild(int pid);

// Holds the signals back for its lifetime (while a child is started and
// made known, say); they come when it ends.
class Hold {
 public:
  Hold();
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace rp::end_signals
