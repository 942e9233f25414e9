#include "shell/posix_temp_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace rp::shell {
namespace {

// Every signal whose default action ends the process and that can be
// caught: those that ask to end, the limits, and the crashes. SIGXFSZ is
// not among them: it is ignored, so that a write over the file size limit
// fails like a full disk and the copy removes its temporary file itself.
constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE, SIGABRT,
                                  SIGSEGV, SIGBUS,  SIGILL,  SIGFPE,  SIGTRAP, SIGSYS};

// Changed only while the ending signals are blocked.
std::string gPendingPath;
volatile sig_atomic_t gPending = 0;

void removePendingAndEnd(int sig) {
  removePendingTemp();
  signal(sig, SIG_DFL);
  raise(sig);  // delivered when the handler returns (a fault: comes again)
}

void installHandlersOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int sig : kEndingSignals) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removePendingAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
  struct sigaction old {};
  if (sigaction(SIGXFSZ, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) signal(SIGXFSZ, SIG_IGN);
}

// Blocks the ending signals for its lifetime.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t saved_;
};

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void removePendingTemp() {
  if (gPending) unlink(gPendingPath.c_str());
  gPending = 0;
}

int createTempBeside(const std::string& path, unsigned mode, int* fd, std::string* tempPath) {
  installHandlersOnce();
  const std::string prefix = directoryOf(path) + ".copy-" + std::to_string(getpid()) + "-";
  SignalBlock block;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix + std::to_string(attempt) + ".tmp";
    const int opened =
        open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
    if (opened >= 0) {
      gPendingPath = candidate;
      gPending = 1;
      *fd = opened;
      *tempPath = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int commitTemp(const std::string& tempPath, const std::string& path) {
  SignalBlock block;
  int error = 0;
  if (rename(tempPath.c_str(), path.c_str()) != 0) {
    error = errno;
    unlink(tempPath.c_str());
  }
  gPending = 0;
  return error;
}

void discardTemp(const std::string& tempPath) {
  SignalBlock block;
  unlink(tempPath.c_str());
  gPending = 0;
}

}  // namespace rp::shell
