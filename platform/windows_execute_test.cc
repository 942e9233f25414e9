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
  // Runs the command through \COMMAND.COM; returns the exit status.
  int copy(const std::string& command) {
    int status = -1;
    const Status started = windowsExecute("\\COMMAND.COM", command, &status);
    EXPECT_TRUE(started.ok()) << "error " << started.error;
    return status;
  }

  WindowsTestDirectory dir;
};

TEST_F(WindowsExecute, CommandComIsTheInterpreterBesideTheProgram) {
  dir.writeFile("SRC.TXT", "some bytes\r\n\x1a\xff");
  EXPECT_EQ(copy("copy SRC.TXT \"NEW FILE.TXT\""), 0);
  EXPECT_EQ(dir.readFile("NEW FILE.TXT"), "some bytes\r\n\x1a\xff");
  EXPECT_EQ(copy("copy \"" + dir.path("src.txt") + "\" " + dir.path("Two.TXT")), 0);
  EXPECT_EQ(dir.readFile("TWO.TXT"), "some bytes\r\n\x1a\xff");
}

TEST_F(WindowsExecute, TheCopyReplacesTheDestinationOrLeavesItAsItWas) {
  dir.writeFile("SRC.TXT", "new");
  dir.writeFile("DST.TXT", "the old, longer destination");
  EXPECT_EQ(copy("copy SRC.TXT DST.TXT"), 0);
  EXPECT_EQ(dir.readFile("DST.TXT"), "new");
  dir.writeFile("DST.TXT", "old");
  for (const char* failing : {"copy MISSING.TXT DST.TXT", "copy SRC.TXT", "copy \"SRC.TXT DST.TXT",
                              "copy NUL DST.TXT", "copy DST.TXT DST.TXT", "del DST.TXT"}) {
    SCOPED_TRACE(failing);
    EXPECT_EQ(copy(failing), 1);
    EXPECT_EQ(dir.readFile("DST.TXT"), "old");
  }
  EXPECT_EQ(dir.listing(), "DST.TXT SRC.TXT");
}

TEST_F(WindowsExecute, ExitStatusAndCommandBytesReachTheProgram) {
  int status = -1;
  ASSERT_TRUE(windowsExecute(kCmd, "exit 7", &status).ok());
  EXPECT_EQ(status, 7);
  ASSERT_TRUE(windowsExecute(kCmd, "if \"a b\"==\"a b\" exit 3", &status).ok());
  EXPECT_EQ(status, 3);
}

TEST_F(WindowsExecute, LoadFailuresGiveTheirErrors) {
  dir.writeFile("TEXT.EXE", "not a program");
  struct Case {
    std::string program;
    uint16_t error;
  };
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
  EXPECT_EQ(windowsExecute(kCmd, std::string("exit\0 0", 7), &status).error, dos::kBadFormat);
}

}  // namespace
}  // namespace rp
