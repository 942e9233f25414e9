#include <gtest/gtest.h>

#include "platform/windows_machine.h"
#include "platform/windows_temp_directory_test.h"

namespace rp {
namespace {

// The printer opens once per process: one test.
TEST(WindowsPrinter, TheFileInLpt1IsAppendedTo) {
  WindowsTestDirectory dir;
  dir.writeFile("PRINTER.TXT", "old\r\n");
  ASSERT_TRUE(SetEnvironmentVariableA("LPT1", dir.path("PRINTER.TXT").c_str()));
  Printer& printer = windowsPrinter();
  EXPECT_TRUE(printer.write("").ok());
  EXPECT_TRUE(printer.write("ab").ok());
  EXPECT_TRUE(printer.write("c\r\n").ok());
  SetEnvironmentVariableA("LPT1", nullptr);
  EXPECT_EQ(dir.readFile("PRINTER.TXT"), "old\r\nabc\r\n");
}

}  // namespace
}  // namespace rp
