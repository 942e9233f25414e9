/*
 * Checks the environment, the command tail and the fault handling of windowsHost(). The fault
 * cases are death tests: each ends its own process, and the exit status tells which path the fault
 * took.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/windows_machine.h"

namespace rp {
namespace {

TEST(WindowsHost, EnvironmentIsTheBlockAsItStands) {
  ASSERT_TRUE(SetEnvironmentVariableA("RP_Mixed_Case", "a=b c"));
  const std::vector<std::string> entries = windowsHost().environment();
  EXPECT_NE(std::find(entries.begin(), entries.end(), "RP_Mixed_Case=a=b c"), entries.end());
  EXPECT_EQ(std::find(entries.begin(), entries.end(), ""), entries.end());
}

TEST(WindowsHost, TheCommandTailEndsInCarriageReturn) {
  const std::string tail = windowsHost().commandTail().value();
  ASSERT_FALSE(tail.empty());
  EXPECT_EQ(tail.back(), '\r');
  EXPECT_EQ(tail.find("platform_tests"), std::string::npos) << tail;
}

// Must not return: onException would go on to crash() and status 255. 3 and 4 tell the two faults
// apart.
void noteFault(Fault fault) { ExitProcess(fault == Fault::kDivideError ? 3 : 4); }

__attribute__((noinline)) void divide(int a, int b) {
  volatile int quotient = a / b;
  (void)quotient;
}

// Recurses until the stack runs out, through a pointer that the compiler
// cannot see through.
int deeper(int n);
int (*volatile gDeeper)(int) = deeper;
int deeper(int n) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(n);
  // Reading the frame after the call keeps this from becoming a tail call, which would use no more
  // stack.
  return gDeeper(n + 1) + frame[0];
}

// Volatile, so the compiler cannot work out the division beforehand.
volatile int gZero = 0;

TEST(WindowsHostDeathTest, FaultsGoToTheHandlerOrEndWithStatus255) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Host& host = windowsHost();
  EXPECT_EXIT((host.takeOverFaults(noteFault), divide(7, gZero)), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT((host.takeOverFaults(noteFault), deeper(0)), ::testing::ExitedWithCode(4), "");
  // Without a handler the fault reaches the unhandled-exception filter, which prints the code and
  // ends with 255.
  EXPECT_EXIT((host.takeOverFaults(noteFault), host.putBackFaults(), divide(7, gZero)),
              ::testing::ExitedWithCode(255), "ended by exception C0000094");
  EXPECT_EXIT((host.takeOverFaults(noteFault), RaiseException(0xE0000042, 0, 0, nullptr)),
              ::testing::ExitedWithCode(255), "ended by exception E0000042");
  EXPECT_EXIT((host.takeOverFaults(noteFault), std::abort()), ::testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace rp
