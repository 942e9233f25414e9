#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "platform/posix_end_signals.h"
#include "platform/posix_inherited_signals.h"
#include "platform/posix_machine.h"
#include "platform/posix_temp_directory_test.h"

namespace rp {
namespace {

class ExecuteInDirectory : public ::testing::Test {
 protected:
  // A file in the directory with mode; gives its DOS name.
  std::string program(const std::string& entry, const std::string& text, mode_t mode) {
    dir.writeFile(entry, text);
    chmod(dir.path(entry).c_str(), mode);
    return dir.dosPath() + "\\" + entry;
  }
  std::string script(const std::string& entry, const std::string& body) {
    return program(entry, "#!/bin/sh\n" + body + "\n", 0755);
  }

  TempDirectory dir;
};

TEST_F(ExecuteInDirectory, LoadFailuresGiveTheirErrors) {
  dir.makeDirectory("sub");
  struct Case {
    const char* what;
    std::string name;
    uint16_t error;
  };
  const Case cases[] = {
      {"missing program", dir.dosPath() + "\\MISSING.COM", dos::kFileNotFound},
      {"missing directory", dir.dosPath() + "\\MISSING\\SHELL", dos::kPathNotFound},
      {"another drive", "D:\\COMMAND.COM", dos::kPathNotFound},
      {"not executable", program("plain", "#!/bin/sh\nexit 0\n", 0644), dos::kAccessDenied},
      {"not a program", program("garbage", "\x7f" "ELF garbage\n", 0755), dos::kBadFormat},
      {"script without #!", program("bare", "exit 0\n", 0755), dos::kBadFormat},
      {"a directory", dir.dosPath() + "\\SUB", dos::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int exitStatus = -7;
    Status status = posixExecute(c.name, "copy a b", &exitStatus);
    EXPECT_EQ(status.error, c.error);
    EXPECT_EQ(exitStatus, -7);
  }
}

TEST_F(ExecuteInDirectory, ChildGetsSwitchCommandAndEnvironment) {
  std::string name = script("Probe", "printf '%s|%s|%s|%s' \"$#\" \"$1\" \"$2\" \"$RP_PROBE\" > args");
  setenv("RP_PROBE", "from the parent", 1);
  int exitStatus = -1;
  // Spelt in lower case: the DOS name finds the host's mixed-case entry.
  for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  Status status = posixExecute(name, "copy \"a b\" *;$(x) RULEPORT.FIL", &exitStatus);
  unsetenv("RP_PROBE");
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(exitStatus, 0);
  EXPECT_EQ(dir.readFile("args"), "2|/C|copy \"a b\" *;$(x) RULEPORT.FIL|from the parent");
}

TEST_F(ExecuteInDirectory, ExitStatusComesBack) {
  struct Case {
    const char* body;
    int exitStatus;
  };
  const Case cases[] = {
      {"exit 0", 0},
      {"exit 1", 1},
      {"exit 3", 3},
      {"exit 255", 255},
      {"kill -KILL $$", 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    int exitStatus = -1;
    ASSERT_TRUE(posixExecute(script("status", c.body), "", &exitStatus).ok());
    EXPECT_EQ(exitStatus, c.exitStatus);
  }
}

// The bits of the line "name:\t<hex>" of /proc/<pid>/status text.
uint64_t statusMask(const std::string& status, const std::string& name) {
  size_t at = status.find(name + ":\t");
  if (at == std::string::npos) return ~uint64_t{0};
  return std::stoull(status.substr(at + name.size() + 2), nullptr, 16);
}

uint64_t bit(int signal) { return uint64_t{1} << (signal - 1); }

// The child starts as if whoever started the caller had started it: what
// was ignored then (SIGHUP under nohup, SIGQUIT for `cmd &`) is ignored,
// and what the caller ignored, caught or blocked itself later is at its
// default and unblocked. The caller's own set-up is back afterwards. In a
// child process, since what was ignored at the start is noted once.
TEST_F(ExecuteInDirectory, ChildStartsWithTheSignalsTheCallerWasStartedWith) {
  const std::string name = script("signals", "exec grep -E '^Sig(Ign|Blk):' /proc/self/status > status");
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGHUP, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    inherited_signals::note();
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    end_signals::install(nullptr);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, nullptr);
    int exitStatus = -1;
    if (!posixExecute(name, "", &exitStatus).ok() || exitStatus != 0) _exit(1);
    struct sigaction now;
    sigaction(SIGINT, nullptr, &now);
    if (!(now.sa_flags & SA_SIGINFO)) _exit(2);  // caught, as install() left it
    sigaction(SIGHUP, nullptr, &now);
    if (now.sa_handler != SIG_IGN) _exit(3);
    sigset_t mask;
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    _exit(sigismember(&mask, SIGTERM) ? 0 : 4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // The C library's own signals between the standard and the real-time
  // ones are its business.
  uint64_t signals = 0;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal < 32 || (signal >= SIGRTMIN && signal <= SIGRTMAX)) signals |= bit(signal);
  }
  const std::string seen = dir.readFile("status");
  EXPECT_EQ(statusMask(seen, "SigIgn") & signals, bit(SIGHUP) | bit(SIGQUIT)) << seen;
  EXPECT_EQ(statusMask(seen, "SigBlk") & signals, 0u) << seen;
}

std::atomic<int> gBreaks{0};
bool countBreak(void*, const KeyEvent& event) {
  if (event.key == Key::kBreak) gBreaks.fetch_add(1);
  return false;
}

// A signal to end sent to the caller while it waits goes on to the child,
// and to the next key handler once the child has ended; the caller goes on.
// In a child process, since the catching stays for the rest of a process.
TEST_F(ExecuteInDirectory, ASignalToEndIsPassedOnAndKeptForTheNextHandler) {
  const std::string name = script("ends",
      "trap 'exit 7' TERM; kill -TERM $PPID; i=0; "
      "while [ $i -lt 200 ]; do i=$((i + 1)); sleep 0.1; done; exit 3");
  pid_t pid = fork();
  if (pid == 0) {
    end_signals::install(nullptr);
    int exitStatus = -1;
    if (!posixExecute(name, "", &exitStatus).ok() || exitStatus != 7) _exit(1);
    end_signals::setHandler(countBreak, nullptr);
    _exit(gBreaks.load() == 2 && end_signals::endRequested() ? 0 : 2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ExecuteInDirectory, CommandWithZeroByteIsRefused) {
  int exitStatus = -1;
  Status status = posixExecute(script("never", "touch ran"), std::string("copy a\0b c", 10),
                               &exitStatus);
  EXPECT_EQ(status.error, dos::kBadFormat);
  EXPECT_FALSE(std::filesystem::exists(dir.path("ran")));
}

// The system's own interpreter is the one built beside this test; a name,
// the root's COMMAND.COM included, is run as named and never stands for it.
TEST_F(ExecuteInDirectory, TheSystemsOwnInterpreterIsTheInstalledOneAndNoNameStandsForIt) {
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  if (!std::filesystem::exists(self.parent_path() / "ruleport-shell")) {
    GTEST_SKIP() << "ruleport-shell is not built";
  }
  noteStartName(self.c_str());  // as the start does, for a host without /proc
  dir.writeFile("source.txt", "filter rules\r\n");
  int exitStatus = -1;
  ASSERT_TRUE(posixExecute(std::nullopt, "copy source.txt RULEPORT.FIL", &exitStatus).ok());
  EXPECT_EQ(exitStatus, 0);
  EXPECT_EQ(dir.readFile("RULEPORT.FIL"), "filter rules\r\n");
  if (std::filesystem::exists("/COMMAND.COM") || std::filesystem::exists("/command.com")) {
    GTEST_SKIP() << "the host root has a COMMAND.COM";
  }
  for (const char* name : {"\\COMMAND.COM", "C:\\COMMAND.COM", "c:/command.com",
                           "\\TMP\\..\\COMMAND.COM"}) {
    SCOPED_TRACE(name);
    exitStatus = -7;
    EXPECT_EQ(posixExecute(name, "copy source.txt OTHER.FIL", &exitStatus).error, dos::kFileNotFound);
    EXPECT_EQ(exitStatus, -7);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path("OTHER.FIL")));
}

}  // namespace
}  // namespace rp
