// The rest of the system on POSIX: version, command line, environment, the
// interpreter, memory, the processor's faults and the end of the process.
//
// Faults: SIGFPE is the divide error; SIGSEGV and SIGBUS run on an alternate
// stack, and one whose address lies at the limit of the main thread's stack
// is a stack overflow. Both go to the program's fault handler. Every other
// crash (SIGSEGV and SIGBUS otherwise, SIGILL, SIGABRT, SIGTRAP, SIGSYS,
// and the two faults while no handler is in place) puts the terminal back
// with async-signal-safe calls only, says so in one line on standard error
// and ends with status 255, a low-level failure. The signals that ask the
// process to end (SIGQUIT among them) take the break end instead
// (posix_end_signals.h). SIGTSTP puts the
// terminal back and stops; when the process goes on, raw mode, the
// scrolling region and the hidden cursor are set up again and the display
// redraws. SIGPIPE is ignored from the host's making to the end of the
// process: a closed standard output (or printer) makes its writes fail
// with EPIPE, and a failed console write changes nothing.
//
// A signal ignored when the process started stays ignored
// (posix_inherited_signals.h): SIGTSTP is then not taken over, and a crash
// signal that another process sends is ignored (a fault of the program's
// own is still handled: the kernel delivers that one whatever the
// disposition).
//
// The current directory is held as posix_directory_hold.h says. Where no
// hold can be had at all the run goes on, and says so on standard error
// once the end has put the terminal back.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <iterator>

#include "platform/posix_directory_hold.h"
#include "platform/posix_inherited_signals.h"
#include "platform/posix_machine.h"
#include "platform/posix_terminal.h"

extern char** environ;

namespace rp {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGFPE};
constexpr size_t kAltStackSize = 256 * 1024;
// A stack fault this far around the lowest address the stack may reach is
// an overflow: the guard gap below it, and large frames that jump into it.
constexpr uintptr_t kOverflowReach = 16 * 1024 * 1024;

std::atomic<FaultHandler> gFaultHandler{nullptr};
uintptr_t gStackLowest = 0;  // 0: unknown

[[noreturn]] void crash(int signal) {
  terminal::restore();
  char line[64] = "\r\nruleport: ended by signal ";
  size_t n = sizeof "\r\nruleport: ended by signal " - 1;
  char digits[4];
  int d = 0;
  for (int v = signal; v > 0 && d < 4; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
  while (d > 0) line[n++] = digits[--d];
  line[n++] = '\r';
  line[n++] = '\n';
  terminal::writeAll(STDERR_FILENO, std::string_view(line, n));
  _exit(255);
}

bool looksLikeStackOverflow(const siginfo_t* info) {
  // Only a fault the kernel found has a fault address.
  if (gStackLowest == 0 || info == nullptr || info->si_code <= 0) return false;
  auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  return address + kOverflowReach >= gStackLowest && address < gStackLowest + kOverflowReach;
}

std::atomic<bool> gInFault{false};

// Signals are not held back while this runs (SA_NODEFER), so that a fault
// inside the program's fault handler comes here again and ends the process
// the crash way instead of killing it with the terminal still held.
void onFault(int signal, siginfo_t* info, void*) {
  if (inherited_signals::ignored(signal) && info != nullptr && info->si_code <= 0 &&
      info->si_pid != ::getpid()) {
    return;  // sent by another process, and ignored since the start
  }
  FaultHandler handler = gFaultHandler.load();
  if (handler != nullptr && !gInFault.exchange(true)) {
    if (signal == SIGFPE) handler(Fault::kDivideError);
    if ((signal == SIGSEGV || signal == SIGBUS) && looksLikeStackOverflow(info)) {
      handler(Fault::kStackOverflow);
    }
  }
  crash(signal);
}

void onStop(int) {
  int saved = errno;
  terminal::restore();
  struct sigaction standard{}, ours{};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  ::sigaction(SIGTSTP, &standard, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);  // stops here; goes on at SIGCONT
  ::sigaction(SIGTSTP, &ours, nullptr);
  terminal::resume();
  errno = saved;
}

// The lowest address the main thread's stack may grow to, from the stack
// limit and an address near its top.
uintptr_t stackLowest(const void* nearTop) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  auto top = reinterpret_cast<uintptr_t>(nearTop);
  return top > limit.rlim_cur ? top - limit.rlim_cur : 0;
}

class PosixHost final : public Host {
 public:
  PosixHost(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
      if (i > 1) tail_ += ' ';
      tail_ += argv[i];
    }
    tail_ += '\r';
    inherited_signals::note();
    ::signal(SIGPIPE, SIG_IGN);
    int here = 0;
    gStackLowest = stackLowest(&here);
  }

  DosVersion version() override { return DosVersion{6, 22}; }
  std::optional<std::string> commandTail() override { return tail_; }
  std::vector<std::string> environment() override {
    std::vector<std::string> entries;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) entries.emplace_back(*e);
    return entries;
  }
  Status execute(std::optional<std::string_view> program, std::string_view commandText,
                 int* exitStatus) override {
    return posixExecute(program, commandText, exitStatus);
  }

  // A stack limit below 64 KiB cannot hold the program's stack; below
  // 256 KiB too little is left for it to run.
  Memory memory() override {
    Memory memory;
    rlimit limit{};
    if (::getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
      memory.stackFits = limit.rlim_cur >= 64 * 1024;
      memory.stackReserve = limit.rlim_cur >= 256 * 1024;
    }
    return memory;
  }

  void takeOverFaults(FaultHandler handler) override {
    gFaultHandler.store(handler);
    if (installed_) return;
    installed_ = true;
    stack_t alternate{};
    alternate.ss_sp = alternateStack_;
    alternate.ss_size = sizeof alternateStack_;
    ::sigaltstack(&alternate, &savedStack_);
    struct sigaction action{};
    action.sa_sigaction = onFault;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
      ::sigaction(kCrashSignals[i], &action, &savedCrash_[i]);
    }
    stopTaken_ = !inherited_signals::ignored(SIGTSTP);
    if (stopTaken_) {
      struct sigaction stop{};
      stop.sa_handler = onStop;
      sigemptyset(&stop.sa_mask);
      stop.sa_flags = SA_RESTART;
      ::sigaction(SIGTSTP, &stop, &savedStop_);
    }
  }

  Status holdCurrentDirectory() override {
    switch (holdWorkingDirectory()) {
      case DirectoryHold::kTaken:
        break;
      case DirectoryHold::kTakenByOther:
        return Status::dosError(dos::kSharingViolation);
      case DirectoryHold::kNoResources:
        return Status::dosError(dos::kNotEnoughMemory);
      case DirectoryHold::kNone:
        unheld_ = true;
        break;
    }
    return Status::success();
  }

  void putBackFaults() override {
    gFaultHandler.store(nullptr);
    if (!installed_) return;
    installed_ = false;
    for (size_t i = 0; i < std::size(kCrashSignals); ++i) {
      ::sigaction(kCrashSignals[i], &savedCrash_[i], nullptr);
    }
    if (stopTaken_) ::sigaction(SIGTSTP, &savedStop_, nullptr);
    ::sigaltstack(&savedStack_, nullptr);
  }

 protected:
  void terminate(int status) override {
    terminal::flushConsole();
    terminal::finishDisplay();
    terminal::restore();
    if (unheld_) {
      terminal::writeAll(STDERR_FILENO,
                         "ruleport: this directory could not be held against a second run"
                         " at the same time (the host offers no hold here)\n");
    }
    _exit(status);
  }

 private:
  std::string tail_;
  bool installed_ = false;
  bool unheld_ = false;  // the run went on without a hold on its directory
  struct sigaction savedCrash_[std::size(kCrashSignals)]{};
  bool stopTaken_ = false;
  struct sigaction savedStop_{};
  stack_t savedStack_{};
  alignas(16) char alternateStack_[kAltStackSize];
};

}  // namespace

Host& posixHost(int argc, char** argv) {
  static PosixHost host(argc, argv);
  return host;
}

}  // namespace rp
