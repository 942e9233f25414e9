#include "platform/posix_end_signals.h"

#include <errno.h>
#include <unistd.h>

#include <atomic>

#include "platform/posix_inherited_signals.h"

namespace rp::end_signals {
namespace {

constexpr int kFixedSignals[] = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                 SIGALRM,   SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#ifdef SIGPWR
                                 SIGPWR,
#endif
#ifdef SIGSTKFLT
                                 SIGSTKFLT,
#endif
};

// Bits of gKept: a request that no handler has had yet.
constexpr int kKeptBreak = 1;  // SIGINT: Ctrl+Break
constexpr int kKeptEnd = 2;    // any other: a request to end

std::atomic<KeyHandler> gHandler{nullptr};
std::atomic<void*> gContext{nullptr};
std::atomic<int> gKept{0};
std::atomic<bool> gEndRequested{false};
std::atomic<bool> gSignalled{false};
std::atomic<int> gChild{0};
// From the moment a handler is taken out until the next one is set, the
// terminal's keys belong to another program.
std::atomic<bool> gKeysElsewhere{false};
void (*gWake)() = nullptr;

// The set of every signal caught here.
sigset_t allCaught() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kFixedSignals) sigaddset(&set, signal);
#if RULEPORT_HAVE_REALTIME_SIGNALS
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
#endif
  return set;
}

// Ctrl+Break to handler; a request to end goes twice: a Ctrl+Break during a
// pause only ends the pause, and the second one, finding none, is the break
// (outside a pause the two count once).
void deliver(KeyHandler handler, void* context, bool end) {
  KeyEvent event;
  event.key = Key::kBreak;
  event.ctrl = true;
  handler(context, event);
  if (end) handler(context, event);
}

// True when signal is a key typed at the terminal (Ctrl+C, Ctrl+\): the
// terminal's own signals come from the kernel, those of kill(2) from a
// process. A host that does not say so (no SI_KERNEL) takes every SIGINT
// and SIGQUIT for typed.
bool typedAtTheTerminal(int signal, [[maybe_unused]] const siginfo_t* info) {
#if RULEPORT_HAVE_SI_KERNEL
  return (signal == SIGINT || signal == SIGQUIT) && info != nullptr && info->si_code == SI_KERNEL;
#else
  return signal == SIGINT || signal == SIGQUIT;
#endif
}

void onSignal(int signal, siginfo_t* info, void*) {
  const int saved = errno;
  if (signal == SIGXFSZ && info != nullptr && info->si_code == SI_USER &&
      info->si_pid == ::getpid()) {
    errno = saved;  // this process's own write over the limit: it comes back short
    return;
  }
  // The key is the interpreter's, which the terminal sent it to as well.
  if (gKeysElsewhere.load() && typedAtTheTerminal(signal, info)) {
    errno = saved;
    return;
  }
  const int child = gChild.load();
  if (child > 0 && (signal == SIGINT || signal == SIGTERM || signal == SIGHUP)) {
    ::kill(child, signal);
  }
  gSignalled.store(true);
  const bool end = signal != SIGINT;
  if (end) gEndRequested.store(true);
  KeyHandler handler = gHandler.load();
  if (handler != nullptr) {
    deliver(handler, gContext.load(), end);
  } else {
    gKept.fetch_or(end ? kKeptEnd : kKeptBreak);
  }
  if (gWake != nullptr) gWake();
  errno = saved;
}

// One that the process inherited ignored stays ignored: whoever started
// it (nohup, a shell for `cmd &`) asked for that.
void catchUnlessIgnoredAtStart(int signal, const struct sigaction& action) {
  if (!inherited_signals::ignored(signal)) ::sigaction(signal, &action, nullptr);
}

}  // namespace

void install(void (*wake)()) {
  static bool installed = false;
  if (installed) return;
  installed = true;
  gWake = wake;
  struct sigaction action {};
  action.sa_sigaction = onSignal;
  action.sa_mask = allCaught();  // one at a time
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  for (int signal : kFixedSignals) catchUnlessIgnoredAtStart(signal, action);
#if RULEPORT_HAVE_REALTIME_SIGNALS
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) catchUnlessIgnoredAtStart(signal, action);
#endif
}

void setHandler(KeyHandler handler, void* context) {
  if (handler == nullptr && gHandler.load() != nullptr) gKeysElsewhere.store(true);
  gContext.store(context);
  gHandler.store(handler);
  if (handler == nullptr) return;
  gKeysElsewhere.store(false);
  const int kept = gKept.exchange(0);
  if (kept != 0) deliver(handler, context, (kept & kKeptEnd) != 0);
}

bool endRequested() { return gEndRequested.load(); }

bool signalled() { return gSignalled.load(); }

void setChild(int pid) { gChild.store(pid); }

Hold::Hold() {
  const sigset_t caught = allCaught();
  ::pthread_sigmask(SIG_BLOCK, &caught, &saved_);
}

Hold::~Hold() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

}  // namespace rp::end_signals
