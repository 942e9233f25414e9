/*
 * Runs WindowsPrinter against a real file and against named pipes, with LPT1 naming the target.
 * The printer looks LPT1 up when its first write with bytes opens the handle, so each test sets
 * the variable before that. The failure cases share one loop that builds a fresh pipe and printer
 * for each.
 */
#include "platform/windows_printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/windows_machine.h"
#include "platform/windows_temp_directory_test.h"

namespace rp {
namespace {

// LPT1 set for the lifetime of the value.
class Lpt1 {
 public:
  explicit Lpt1(const std::string& name) { SetEnvironmentVariableA("LPT1", name.c_str()); }
  // Unsets LPT1 instead of restoring an earlier value, so once an inner Lpt1 goes, the outer name
  // is gone too.
  ~Lpt1() { SetEnvironmentVariableA("LPT1", nullptr); }
};

// The reading end of a named pipe of one instance, whose reader never reads.
class PipeReader {
 public:
  // Process id and counter keep names distinct between cases and concurrent runs; name_ must stay
  // declared before end_, whose initializer uses it.
  PipeReader()
      : name_("\\\\.\\pipe\\rp-printer-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(++count_)),
        end_(CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 4096, 0,
                              nullptr)) {}
  ~PipeReader() { leave(); }
  const std::string& name() const { return name_; }
  bool made() const { return end_ != INVALID_HANDLE_VALUE; }
  void leave() {
    if (end_ != INVALID_HANDLE_VALUE) CloseHandle(end_);
    // Lets the destructor call leave() again without closing twice.
    end_ = INVALID_HANDLE_VALUE;
  }

 private:
  static inline int count_ = 0;
  std::string name_;
  HANDLE end_;
};

TEST(WindowsPrinter, TheFileInLpt1IsAppendedTo) {
  WindowsTestDirectory dir;
  dir.writeFile("PRINTER.TXT", "old\r\n");
  Lpt1 lpt1(dir.path("PRINTER.TXT"));
  WindowsPrinter printer;
  EXPECT_TRUE(printer.write("").ok());
  EXPECT_TRUE(printer.write("ab").ok());
  EXPECT_TRUE(printer.write("c\r\n").ok());
  EXPECT_EQ(dir.readFile("PRINTER.TXT"), "old\r\nabc\r\n");
}

// A pipe with no reader, or a reader that takes nothing, is a printer that
// is not ready; any other failure is the system's own error.
TEST(WindowsPrinter, APrinterThatTakesNothingIsNotReady) {
  struct Case {
    const char* what;
    std::function<Status(WindowsPrinter&, PipeReader&)> write;
    Status expected;
  };
  const Status notReady = Status::criticalError(CriticalError::kDriveNotReady);
  const Case cases[] = {
      {"a reader that reads nothing",
       [](WindowsPrinter& printer, PipeReader&) {
         const ULONGLONG start = GetTickCount64();
         // More than the pipe holds.
         Status status = printer.write(std::string(1 << 20, 'x'));
         // The 100 ms of slack allows for the coarse steps of the tick count.
         EXPECT_GE(GetTickCount64() - start, WindowsPrinter::kNotReadyMs - 100);
         return status;
       },
       notReady},
      {"a reader that left",
       [](WindowsPrinter& printer, PipeReader& reader) {
         // Opens the handle while the pipe still has its reader, so the second write, not the
         // open, meets the failure.
         EXPECT_TRUE(printer.write("x").ok());
         reader.leave();
         return printer.write("y");
       },
       notReady},
      {"every instance busy",
       [](WindowsPrinter& printer, PipeReader& reader) {
         // Takes the pipe's only instance, so the printer's open fails with ERROR_PIPE_BUSY.
         HANDLE other = CreateFileA(reader.name().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
         EXPECT_NE(other, INVALID_HANDLE_VALUE);
         Status status = printer.write("x");
         CloseHandle(other);
         return status;
       },
       notReady},
      {"no such folder",
       [](WindowsPrinter& printer, PipeReader&) {
         WindowsTestDirectory dir;
         // Replaces the pipe's name before the printer has opened; OPEN_ALWAYS creates a missing
         // file but no missing folder.
         Lpt1 lpt1(dir.path("NO SUCH FOLDER\\PRINTER.TXT"));
         return printer.write("x");
       },
       Status::dosError(ERROR_PATH_NOT_FOUND)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PipeReader reader;
    ASSERT_TRUE(reader.made());
    Lpt1 lpt1(reader.name());
    WindowsPrinter printer;
    const Status status = c.write(printer, reader);
    EXPECT_EQ(status.error, c.expected.error);
    EXPECT_EQ(status.critical, c.expected.critical);
  }
}

}  // namespace
}  // namespace rp
