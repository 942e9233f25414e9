/*
 * Starts real child processes through windowsExecute and checks exit statuses, copied bytes and
 * load errors. Tests of the built-in interpreter go through copy(), which passes no program; the
 * others name cmd.exe or a path of their own. The children work in the fixture's directory, so
 * bare names such as SRC.TXT are found there.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/windows_machine.h"
#include "platform/windows_temp_directory_test.h"

namespace rp {
namespace {

constexpr const char* kCmd = "C:\\windows\\system32\\cmd.exe";

// The interpreter, ruleport-shell.exe beside the test program, copies in a
// directory of its own.
class WindowsExecute : public ::testing::Test {
 protected:
  // Runs the command through the system's own interpreter; returns the
  // exit status.
  int copy(const std::string& command) {
    // The status is written only once the child has ended, so a failed start returns -1, which no
    // caller expects.
    int status = -1;
    const Status started = windowsExecute(std::nullopt, command, &status);
    EXPECT_TRUE(started.ok()) << "error " << started.error;
    return status;
  }

  WindowsTestDirectory dir;
};

TEST_F(WindowsExecute, TheSystemsOwnInterpreterIsTheOneBesideTheProgram) {
  // 1Ah is the DOS end-of-file mark: a text-mode copy would stop there and lose the FFh.
  dir.writeFile("SRC.TXT", "some bytes\r\n\x1a\xff");
  EXPECT_EQ(copy("copy SRC.TXT \"NEW FILE.TXT\""), 0);
  EXPECT_EQ(dir.readFile("NEW FILE.TXT"), "some bytes\r\n\x1a\xff");
  EXPECT_EQ(copy("copy \"" + dir.path("src.txt") + "\" " + dir.path("Two.TXT")), 0);
  EXPECT_EQ(dir.readFile("TWO.TXT"), "some bytes\r\n\x1a\xff");
}

TEST_F(WindowsExecute, TheCopyReplacesTheDestinationOrLeavesItAsItWas) {
  dir.writeFile("SRC.TXT", "new");
  // Longer than the new content on purpose: overwriting without a cut would leave "new old, longer
  // destination".
  dir.writeFile("DST.TXT", "the old, longer destination");
  EXPECT_EQ(copy("copy SRC.TXT DST.TXT"), 0);
  EXPECT_EQ(dir.readFile("DST.TXT"), "new");
  dir.writeFile("DST.TXT", "old");
  // A missing source, no destination, an unclosed quote, a device as source, a file onto itself,
  // and a command other than copy.
  for (const char* failing : {"copy MISSING.TXT DST.TXT", "copy SRC.TXT", "copy \"SRC.TXT DST.TXT",
                              "copy NUL DST.TXT", "copy DST.TXT DST.TXT", "del DST.TXT"}) {
    SCOPED_TRACE(failing);
    EXPECT_EQ(copy(failing), 1);
    EXPECT_EQ(dir.readFile("DST.TXT"), "old");
  }
  // The exact listing shows that the failed copies left no partial or temporary file behind.
  EXPECT_EQ(dir.listing(), "DST.TXT SRC.TXT");
}

TEST_F(WindowsExecute, ExitStatusAndCommandBytesReachTheProgram) {
  int status = -1;
  ASSERT_TRUE(windowsExecute(kCmd, "exit 7", &status).ok());
  EXPECT_EQ(status, 7);
  // The quotes must arrive unchanged for cmd.exe to compare the two strings and exit with 3.
  ASSERT_TRUE(windowsExecute(kCmd, "if \"a b\"==\"a b\" exit 3", &status).ok());
  EXPECT_EQ(status, 3);
}

TEST_F(WindowsExecute, LoadFailuresGiveTheirErrors) {
  dir.writeFile("TEXT.EXE", "not a program");
  struct Case {
    std::string program;
    uint16_t error;
  };
  // The empty name is an error, unlike std::nullopt, which selects the interpreter.
  const Case cases[] = {
      {dir.path("MISSING.EXE"), dos::kFileNotFound},
      {dir.path("NO\\SUCH.EXE"), dos::kPathNotFound},
      {dir.path("TEXT.EXE"), dos::kBadFormat},
      {"", dos::kFileNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    int status = -1;
    EXPECT_EQ(windowsExecute(c.program, "exit 0", &status).error, c.error);
  }
  int status = -1;
  // The length 7 keeps the zero byte in the string; without it the command would be a plain "exit"
  // and would run.
  EXPECT_EQ(windowsExecute(kCmd, std::string("exit\0 0", 7), &status).error, dos::kBadFormat);
}

// The hold is taken here, in the test's process; ruleport.exe started in
// the same directory then ends at its start with error 70, writing nothing.
TEST_F(WindowsExecute, ARunInADirectoryThatAnotherHoldsEndsWithError70) {
  ASSERT_TRUE(windowsHost().holdCurrentDirectory().ok());
  std::string self(MAX_PATH, '\0');
  self.resize(GetModuleFileNameA(nullptr, self.data(), MAX_PATH));
  const std::string program = self.substr(0, self.find_last_of('\\') + 1) + "ruleport.exe";
  dir.writeFile("FILTERS.PCE", "first\r\n");
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE screen = CreateFileA(dir.path("SCREEN.TXT").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  // windowsExecute reads the standard handles as it starts the child, so the swap sends the
  // child's output to SCREEN.TXT.
  SetStdHandle(STD_OUTPUT_HANDLE, screen);
  int status = -1;
  const Status started = windowsExecute(program, "FILTERS.PCE", &status);
  // Undone before ASSERT_TRUE, which leaves the test on failure and would keep the process's
  // output redirected.
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(screen);
  ASSERT_TRUE(started.ok()) << program;
  EXPECT_EQ(status, 1);
  EXPECT_NE(dir.readFile("SCREEN.TXT").find("Zugriff nicht gestattet in Zeile"), std::string::npos)
      << dir.readFile("SCREEN.TXT");
  EXPECT_EQ(dir.listing(), "FILTERS.PCE SCREEN.TXT");
}

}  // namespace
}  // namespace rp
