// The printer is opened once per process, so each case runs in a child
// process of its own with its own LPT1.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/posix_machine.h"
#include "platform/posix_temp_directory_test.h"

namespace rp {
namespace {

// Runs body in a child process with LPT1 set to lpt1 (unset when null) and
// gives its exit status.
int inChild(const char* lpt1, const std::function<int()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    if (lpt1 != nullptr) {
      setenv("LPT1", lpt1, 1);
    } else {
      unsetenv("LPT1");
    }
    _exit(body());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// 0 when every write succeeded, else 1 + the index of the first failure.
int writeAll(std::initializer_list<std::string_view> pieces) {
  int index = 0;
  for (std::string_view piece : pieces) {
    ++index;
    if (!posixPrinter().write(piece).ok()) return index;
  }
  return 0;
}

class PrinterToFile : public ::testing::Test {
 protected:
  TempDirectory dir;
};

TEST_F(PrinterToFile, NamedFileIsCreatedAndAppendedTo) {
  std::string path = dir.path("printer.txt");
  EXPECT_EQ(inChild(path.c_str(), [] { return writeAll({"first\r\n", "second\r\n"}); }), 0);
  EXPECT_EQ(dir.readFile("printer.txt"), "first\r\nsecond\r\n");
  EXPECT_EQ(inChild(path.c_str(), [] { return writeAll({"third\r\n"}); }), 0);
  EXPECT_EQ(dir.readFile("printer.txt"), "first\r\nsecond\r\nthird\r\n");
}

TEST_F(PrinterToFile, NothingIsOpenedBeforeTheFirstBytes) {
  std::string path = dir.path("printer.txt");
  EXPECT_EQ(inChild(path.c_str(), [] { return writeAll({""}); }), 0);
  struct stat info;
  EXPECT_NE(stat(path.c_str(), &info), 0);
}

TEST_F(PrinterToFile, FailedOpenIsTriedAgainOnTheNextWrite) {
  std::string path = dir.path("later/printer.txt");
  std::string later = dir.path("later");
  EXPECT_EQ(inChild(path.c_str(), [&] {
              if (posixPrinter().write("lost").ok()) return 1;
              mkdir(later.c_str(), 0777);
              return posixPrinter().write("printed").ok() ? 0 : 2;
            }),
            0);
  EXPECT_EQ(dir.readFile("later/printer.txt"), "printed");
}

TEST_F(PrinterToFile, FailuresAreReported) {
  struct Case {
    const char* what;
    std::string lpt1;
    std::function<int()> body;
  };
  const Case cases[] = {
      {"a directory", dir.path(),
       [] { return posixPrinter().write("x").error == dos::kAccessDenied ? 0 : 1; }},
      {"a full disk", dir.path("full.txt"),
       [] {
         rlimit limit;
         getrlimit(RLIMIT_FSIZE, &limit);
         limit.rlim_cur = 4;
         posixFiles();  // going over the limit is a failed write, not the end
         setrlimit(RLIMIT_FSIZE, &limit);
         Status status = posixPrinter().write("more than four");
         return status.critical == CriticalError::kWriteFault ? 0 : 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(inChild(c.lpt1.c_str(), c.body), 0);
  }
}

// A FIFO is a printer whose other end may be nobody, somebody who never
// reads, or somebody who left: each is a printer that is not ready, and the
// write comes back.
TEST_F(PrinterToFile, AFifoThatTakesNothingIsNotReady) {
  const std::string fifo = dir.path("printer.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const auto notReady = [](std::string_view bytes) {
    return posixPrinter().write(bytes).critical == CriticalError::kDriveNotReady ? 0 : 1;
  };
  struct Case {
    const char* what;
    std::function<int()> body;
  };
  const Case cases[] = {
      {"no reader", [&] { return notReady("x"); }},
      {"a reader that reads nothing",
       [&] {
         if (::open(fifo.c_str(), O_RDONLY | O_NONBLOCK) < 0) return 2;
         // More than the FIFO holds.
         return notReady(std::string(1 << 20, 'x'));
       }},
      {"a reader that left",
       [&] {
         // As in the program, the closed end is an error, not the end.
         signal(SIGPIPE, SIG_IGN);
         const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
         if (reader < 0 || !posixPrinter().write("x").ok()) return 2;
         ::close(reader);
         return notReady("y");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(inChild(fifo.c_str(), c.body), 0);
  }
}

TEST(PrinterByDefault, AbsentLinePrinterIsNeverCreated) {
  struct stat info;
  if (stat("/dev/lp0", &info) == 0) GTEST_SKIP() << "this machine has /dev/lp0";
  EXPECT_EQ(inChild(nullptr, [] { return writeAll({"x"}); }), 1);
  EXPECT_EQ(inChild("", [] { return writeAll({"x"}); }), 1) << "an empty LPT1 is not set";
  EXPECT_NE(stat("/dev/lp0", &info), 0);
}

}  // namespace
}  // namespace rp
