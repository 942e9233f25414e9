// The host and the keyboard are made once per process, so each case runs in
// a child process of its own, without a controlling terminal.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/posix_end_signals.h"
#include "platform/posix_terminal.h"

namespace rp {
namespace {

struct ChildEnd {
  int status = -1;  // exit status; 128 + N for signal N
  std::string out, err;
};

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  close(fd);
  return text;
}

// Runs body in a child process in a session of its own (so no terminal is
// touched), standard output and error into pipes; body's result is the exit
// status unless it ends the process itself.
ChildEnd inChild(const std::function<int()>& body) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    _exit(body());
  }
  close(out[1]);
  close(err[1]);
  ChildEnd end;
  end.err = readAll(err[0]);
  end.out = readAll(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return end;
}

Host& hostWith(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "ruleport");
  arguments.push_back(nullptr);
  return posixHost(static_cast<int>(arguments.size() - 1), const_cast<char**>(arguments.data()));
}

TEST(PosixHost, CommandTailIsTheArgumentsJoinedByBlanksEndedByCr) {
  struct Case {
    std::vector<const char*> arguments;
    std::string tail;
  };
  const std::vector<Case> cases = {
      {{}, "\r"},
      {{"Filters.pce"}, "Filters.pce\r"},
      {{"\"My Mail\\Filters.pce\""}, "\"My Mail\\Filters.pce\"\r"},
      {{"a b", "", "c"}, "a b  c\r"},
      {{"\x84\x94"}, "\x84\x94\r"},
  };
  for (const Case& c : cases) {
    ChildEnd end = inChild([&] {
      std::string tail = hostWith(c.arguments).commandTail().value_or("");
      return tail == c.tail ? 0 : 1;
    });
    EXPECT_EQ(end.status, 0) << testing::PrintToString(c.tail);
  }
}

TEST(PosixHost, EnvironmentIsTheProcessEnvironmentInOrder) {
  ChildEnd end = inChild([] {
    clearenv();
    setenv("Zeta", "1", 1);
    setenv("COMSPEC", "C:\\SHELL.EXE", 1);
    setenv("comspec", "lower", 1);
    std::vector<std::string> expected = {"Zeta=1", "COMSPEC=C:\\SHELL.EXE", "comspec=lower"};
    return hostWith({}).environment() == expected ? 0 : 1;
  });
  EXPECT_EQ(end.status, 0);
}

TEST(PosixHost, MemoryChecksFollowTheStackLimit) {
  struct Case {
    rlim_t limit;
    bool fits, reserve;
  };
  const Case cases[] = {
      {32 * 1024, false, false},
      {64 * 1024, true, false},
      {255 * 1024, true, false},
      {256 * 1024, true, true},
      {8 * 1024 * 1024, true, true},
      {RLIM_INFINITY, true, true},
  };
  for (const Case& c : cases) {
    ChildEnd end = inChild([&] {
      Host& host = hostWith({});
      rlimit limit{};
      getrlimit(RLIMIT_STACK, &limit);
      limit.rlim_cur = c.limit;
      if (c.limit == RLIM_INFINITY || c.limit > limit.rlim_max) limit.rlim_cur = limit.rlim_max;
      if (limit.rlim_cur != c.limit) return 77;  // the hard limit forbids it
      setrlimit(RLIMIT_STACK, &limit);
      Host::Memory m = host.memory();
      return m.stackFits == c.fits && m.stackReserve == c.reserve && m.textStoreRoom &&
                     m.dynamicMemory
                 ? 0
                 : 1;
    });
    if (end.status == 77) continue;
    EXPECT_EQ(end.status, 0) << "stack limit " << c.limit;
  }
}

TEST(PosixHost, TheEndSendsWhatTheConsoleCollectedAndGivesTheStatus) {
  ChildEnd end = inChild([]() -> int {
    Host& host = hostWith({});
    posixConsole().write("Datei bereits ge\x94");
    posixConsole().write("ffnet\r\n");
    host.exitProcess(7);
  });
  EXPECT_EQ(end.status, 7);
  // Not a terminal: the bytes as they are.
  EXPECT_EQ(end.out, "Datei bereits ge\x94" "ffnet\r\n");
}

Fault gFault;
void noteFault(Fault fault) {
  gFault = fault;
  _exit(fault == Fault::kDivideError ? 3 : 4);
}

__attribute__((noinline, no_sanitize("integer-divide-by-zero"))) void divide(int a, int b) {
  volatile int quotient = a / b;
  (void)quotient;
}

TEST(PosixHost, FaultsGoToTheHandlerOrEndTheCrashWay) {
  // (what happens, handler in place, exit status)
  struct Case {
    const char* name;
    std::function<void()> fault;
    bool handler;
    int status;
  };
  volatile int zero = 0;
  const std::vector<Case> cases = {
      {"division", [&] { divide(7, zero); }, true, 3},
      {"SIGSEGV sent", [] { raise(SIGSEGV); }, true, 255},
      {"abort", [] { abort(); }, true, 255},
      // The action from before comes back.
      {"division after putBackFaults", [&] { divide(7, zero); }, false, 9},
  };
  for (const Case& c : cases) {
    ChildEnd end = inChild([&] {
      Host& host = hostWith({});
      signal(SIGFPE, [](int) { _exit(9); });
      host.takeOverFaults(noteFault);
      if (!c.handler) host.putBackFaults();
      c.fault();
      return 0;
    });
    EXPECT_EQ(end.status, c.status) << c.name;
    if (c.status == 255) {
      EXPECT_NE(end.err.find("ended by signal"), std::string::npos) << c.name;
    }
  }
}

TEST(PosixHost, FaultHandlersArePutBackExactly) {
  ChildEnd end = inChild([] {
    Host& host = hostWith({});
    signal(SIGTRAP, SIG_IGN);
    host.takeOverFaults(noteFault);
    struct sigaction during{};
    sigaction(SIGTRAP, nullptr, &during);
    host.putBackFaults();
    struct sigaction after{};
    sigaction(SIGTRAP, nullptr, &after);
    struct sigaction pipe{};
    sigaction(SIGPIPE, nullptr, &pipe);
    // SIGPIPE is no fault: ignored from the start to the very end.
    bool ok = during.sa_handler != SIG_IGN && after.sa_handler == SIG_IGN &&
              pipe.sa_handler == SIG_IGN;
    return ok ? 0 : 1;
  });
  EXPECT_EQ(end.status, 0);
}

TEST(PosixHost, AClosedOutputDoesNotEndTheRun) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    close(out[0]);
    dup2(out[1], STDOUT_FILENO);
    close(out[1]);
    Host& host = hostWith({});
    host.takeOverFaults(noteFault);
    usleep(100000);  // the reading end closes meanwhile
    posixConsole().write("nobody reads this");
    posixConsole().flush();
    // The end puts back what the run took over, then sends the console's
    // last bytes.
    host.putBackFaults();
    posixConsole().write("nor this");
    host.exitProcess(5);
  }
  close(out[1]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 5);
}

struct Breaks {
  std::atomic<int> count{0};
};

bool countBreak(void* context, const KeyEvent& event) {
  if (event.key == Key::kBreak && event.ctrl && !event.alt) {
    static_cast<Breaks*>(context)->count.fetch_add(1);
  }
  return false;
}

TEST(PosixKeyboard, SignalsToEndComeAsCtrlBreakAndWaitWhileTheKeyboardIsOut) {
  ChildEnd end = inChild([] {
    Keyboard& keyboard = posixKeyboard();
    Breaks breaks;
    keyboard.arm(countBreak, &breaks);
    raise(SIGINT);
    keyboard.waitForKeyEvent();  // the handler ran: no wait
    if (breaks.count.load() != 1) return 1;
    // Every other signal that would end the process comes twice, so that it
    // also ends a pause and then breaks.
    const int others[] = {SIGHUP,  SIGTERM, SIGQUIT, SIGUSR1,  SIGUSR2, SIGALRM,
                          SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,
#if RULEPORT_HAVE_REALTIME_SIGNALS
                          SIGRTMIN, SIGRTMAX
#endif
    };
    for (int signal : others) raise(signal);
    if (breaks.count.load() != 1 + 2 * static_cast<int>(std::size(others))) return 2;
    keyboard.readKey();  // no terminal, and an end was asked for: no wait
    keyboard.disarm();
    // While the keyboard is out (the interpreter runs) they end nothing, and
    // the next arm() gets them, once.
    raise(SIGINT);
    raise(SIGTERM);
    Breaks later;
    keyboard.arm(countBreak, &later);
    if (later.count.load() != 2) return 3;
    keyboard.disarm();
    Breaks again;
    keyboard.arm(countBreak, &again);
    return again.count.load() == 0 ? 0 : 4;
  });
  EXPECT_EQ(end.status, 0);
}

struct Keys {
  std::atomic<int> breaks{0};
  std::atomic<int> others{0};
};

// Counts the keys, and passes on all but the breaks to the keyboard buffer.
bool countKey(void* context, const KeyEvent& event) {
  auto& keys = *static_cast<Keys*>(context);
  (event.key == Key::kBreak ? keys.breaks : keys.others).fetch_add(1);
  return event.key != Key::kBreak;
}

// Makes a new pseudo-terminal the controlling terminal of this process
// (the leader of a session of its own) and its standard input and output;
// gives the terminal's other end, -1 when there is none.
int controllingPseudoTerminal() {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return -1;
  const char* name = ptsname(master);
  if (name == nullptr) return -1;
  int slave = open(name, O_RDWR);  // the first terminal a session leader opens is its own
  if (slave < 0) return -1;
  // Standard output to the terminal too: a pipe there leaves the terminal
  // to another program.
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  close(slave);
  return master;
}

// While the keyboard is out, Ctrl+C and Ctrl+\ typed at the terminal are
// the terminal's signals to the program that has it: neither is a break
// or a request to end, and no key typed then is seen after the next arm().
// A SIGINT sent by a process meanwhile is still kept for it.
TEST(PosixKeyboard, KeysTypedWhileTheKeyboardIsOutAreNotedNowhere) {
  ChildEnd end = inChild([] {
    int master = controllingPseudoTerminal();
    if (master < 0) return 10;
    Keyboard& keyboard = posixKeyboard();
    Keys first;
    keyboard.arm(countKey, &first);
    keyboard.disarm();
    // The terminal's own mode again: its signal keys raise signals.
    if (write(master, "ab\x03\x1c" "cd", 6) != 6) return 11;
    usleep(300 * 1000);
    Keys second;
    keyboard.arm(countKey, &second);
    usleep(300 * 1000);  // the reader would have read them by now
    if (second.breaks.load() != 0 || second.others.load() != 0) return 1;
    if (end_signals::endRequested()) return 2;
    // Typed after the arm: read as keys.
    if (write(master, "e", 1) != 1) return 12;
    keyboard.waitForKeyEvent();
    if (second.others.load() != 1) return 3;
    keyboard.disarm();
    raise(SIGINT);  // sent, not typed
    Keys third;
    keyboard.arm(countKey, &third);
    // A host that cannot tell a sent one from a typed one takes it for typed.
    return third.breaks.load() == (RULEPORT_HAVE_SI_KERNEL ? 1 : 0) ? 0 : 4;
  });
  EXPECT_EQ(end.status, 0) << end.err;
}

// A signal ignored when the process started (nohup, `cmd &`) stays
// ignored whatever the program takes over; the others are still caught.
TEST(PosixHost, SignalsIgnoredAtTheStartStayIgnored) {
  ChildEnd end = inChild([] {
    const int ignoredAtStart[] = {SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGTSTP, SIGSEGV};
    for (int signal : ignoredAtStart) ::signal(signal, SIG_IGN);
    Host& host = hostWith({});
    host.takeOverFaults(noteFault);
    Keyboard& keyboard = posixKeyboard();
    Breaks breaks;
    keyboard.arm(countBreak, &breaks);
    // Sent by another process, as kill(1) and a closing terminal do.
    auto sendAll = [](std::initializer_list<int> signals) {
      pid_t sender = fork();
      if (sender == 0) {
        for (int signal : signals) kill(getppid(), signal);
        _exit(0);
      }
      waitpid(sender, nullptr, 0);
      usleep(50 * 1000);
    };
    sendAll({SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGTSTP, SIGSEGV});
    if (breaks.count.load() != 0) return 1;
    sendAll({SIGTERM});
    return breaks.count.load() == 2 ? 0 : 2;
  });
  EXPECT_EQ(end.status, 0) << end.err;
}

// A key typed before clearBuffer() is gone, also one that the reader
// holds back (an ESC that may begin a longer key) or that the terminal
// still holds: it never reaches the handler or answers readKey().
TEST(PosixKeyboard, ClearingTheBufferDropsWhatWasTypedBefore) {
  ChildEnd end = inChild([] {
    int master = controllingPseudoTerminal();
    if (master < 0) return 10;
    Keyboard& keyboard = posixKeyboard();
    Keys keys;
    keyboard.arm(countKey, &keys);
    if (write(master, "\x1b", 1) != 1) return 11;
    usleep(30 * 1000);  // read, and held for the key's next bytes
    keyboard.clearBuffer();
    usleep(300 * 1000);
    if (keys.others.load() != 0) return 1;
    if (write(master, "k", 1) != 1) return 12;
    keyboard.readKey();
    return keys.others.load() == 1 ? 0 : 2;
  });
  EXPECT_EQ(end.status, 0) << end.err;
}

// With standard output a pipe (to a pager, say) the terminal is left to
// the pipeline: no display, no mode change, no key reader; the terminal's
// own Ctrl+C, as SIGINT, is the break.
TEST(PosixDisplay, WithOutputToAPipeTheTerminalIsLeftAlone) {
  ChildEnd end = inChild([] {
    int master = controllingPseudoTerminal();
    if (master < 0) return 10;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return 11;
    dup2(pipeFds[1], STDOUT_FILENO);
    termios before{}, during{};
    tcgetattr(STDIN_FILENO, &before);
    if (posixDisplay().present()) return 1;
    Keyboard& keyboard = posixKeyboard();
    Keys keys;
    keyboard.arm(countKey, &keys);
    tcgetattr(STDIN_FILENO, &during);
    if (during.c_lflag != before.c_lflag || during.c_iflag != before.c_iflag) return 2;
    if (write(master, "\x03", 1) != 1) return 12;
    keyboard.waitForKeyEvent();
    return keys.breaks.load() == 1 && keys.others.load() == 0 ? 0 : 3;
  });
  EXPECT_EQ(end.status, 0) << end.err;
}

TEST(PosixDisplay, WithoutATerminalThereIsNoDisplay) {
  ChildEnd end = inChild([] {
    Display& display = posixDisplay();
    if (display.present() || display.columns() != 80 || display.rows() != 25) return 1;
    display.clearRows(1, 25, 7);
    display.putCells(1, 1, "x", 7);
    display.setCursor(3, 4);
    int row = 0, column = 0;
    display.readCursor(&row, &column);
    return row == 3 && column == 4 ? 0 : 2;
  });
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.out, "");
}

}  // namespace
}  // namespace rp
