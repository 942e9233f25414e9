#include "platform/posix_wait.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace rp {
namespace {

// On a pipe and on a pseudo-terminal, which is what the program waits on
// (poll(2) in the normal build, select(2) in the build of the fallbacks).
TEST(WaitForInput, ReadyWhenInputCameAndNotBefore) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);

  const int fds[2] = {pipeEnds[0], terminal};
  bool ready[2] = {true, true};
  EXPECT_EQ(waitForInput(fds, ready, 2, 20), 0);
  EXPECT_FALSE(ready[0] || ready[1]);

  ASSERT_EQ(write(master, "k\n", 2), 2);
  EXPECT_EQ(waitForInput(fds, ready, 2, 1000), 1);
  EXPECT_FALSE(ready[0]);
  EXPECT_TRUE(ready[1]);

  ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
  EXPECT_EQ(waitForInput(fds, ready, 2, -1), 2);
  EXPECT_TRUE(ready[0] && ready[1]);

  EXPECT_EQ(waitForOutput(terminal, 1000), 1);
  EXPECT_EQ(waitForOutput(pipeEnds[1], 0), 1);
  for (int fd : {pipeEnds[0], pipeEnds[1], terminal, master}) close(fd);
}

}  // namespace
}  // namespace rp
