/*
 * Scans the signal dispositions once into a set of the ignored ones, from which later queries are
 * answered.
 */
#include "platform/posix_inherited_signals.h"

#include <signal.h>

#include <atomic>

namespace rp::inherited_signals {
namespace {

sigset_t gIgnored;
std::atomic<bool> gNoted{false};

}  // namespace

void note() {
  if (gNoted.load()) return;
  sigemptyset(&gIgnored);
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == SIG_IGN) {
      sigaddset(&gIgnored, signal);
    }
  }
  // Stored last, so that a true flag means the set is complete.
  gNoted.store(true);
}

bool ignored(int signal) {
  note();
  // An invalid number makes sigismember() return -1, hence false.
  return sigismember(&gIgnored, signal) == 1;
}

}  // namespace rp::inherited_signals
