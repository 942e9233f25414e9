// The signal dispositions that the process inherited: a signal that is
// ignored when the program starts (nohup ignores SIGHUP, a shell ignores
// SIGINT and SIGQUIT for `cmd &`) stays ignored for the whole run, for the
// program and for every program it starts.
#pragma once

namespace rp::inherited_signals {

// Notes which signals are ignored now. Only the first call counts: the
// POSIX machine makes it before anything changes a disposition. The other
// calls below make it when it has not been made.
void note();

// True when signal was ignored at note(). Async-signal-safe once note()
// has been made.
bool ignored(int signal);

}  // namespace rp::inherited_signals
