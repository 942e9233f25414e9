/*
 * Checks that a hold on a directory shuts out other processes and ends with its holder, and which
 * result comes back when no hold can be had. Each attempt runs in a forked child that hands its
 * result back as an exit status, so a hold or a lowered limit ends with that child and the test
 * process itself never holds anything.
 */
#include "platform/posix_directory_hold.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/posix_temp_directory_test.h"

namespace rp {
namespace {

// Runs body in a child process; returns what it returned (its exit status).
template <typename Body>
int inChild(Body body) {
  // _exit skips the exit handlers and stdio buffers copied from the test process. A child ended by
  // a signal gives -1, which no exit status (0 to 255) can equal.
  pid_t child = fork();
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DirectoryHold, ASocketHoldKeepsOthersOutUntilItsProcessIsKilled) {
  // Numbers of no real directory, so that no other run is met.
  const dev_t device = 0x7e57;
  // The shift leaves room for inode + 1 below: process 1000 gets 256000 and 256001, process 1001
  // starts at 256256.
  const ino_t inode = static_cast<ino_t>(getpid()) << 8;
#if !RULEPORT_HAVE_ABSTRACT_SOCKETS
  // Without abstract sockets the socket holds nothing.
  EXPECT_EQ(holdBySocket(device, inode), DirectoryHold::kNone);
  return;
#endif
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    char taken = holdBySocket(device, inode) == DirectoryHold::kTaken ? 'y' : 'n';
    (void)!write(ready[1], &taken, 1);
    pause();
    _exit(0);
  }
  char taken = 0;
  // Blocks until the holder has made its attempt, so the children below cannot get in first.
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  EXPECT_EQ(taken, 'y');
  EXPECT_EQ(inChild([&] { return static_cast<int>(holdBySocket(device, inode)); }),
            static_cast<int>(DirectoryHold::kTakenByOther));
  EXPECT_EQ(inChild([&] { return static_cast<int>(holdBySocket(device, inode + 1)); }),
            static_cast<int>(DirectoryHold::kTaken));
  kill(holder, SIGKILL);
  // kill() may return before the holder is gone; once it is reaped, its descriptors are closed.
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(inChild([&] { return static_cast<int>(holdBySocket(device, inode)); }),
            static_cast<int>(DirectoryHold::kTaken));
  close(ready[0]);
  close(ready[1]);
}

TEST(DirectoryHold, TheWorkingDirectoryIsHeldByOneProcessAtATime) {
  TempDirectory dir;
  EXPECT_EQ(inChild([] {
              if (holdWorkingDirectory() != DirectoryHold::kTaken) return 1;
              // The outer child waits in here, still alive with its hold, while the inner one
              // tries.
              return inChild([] { return static_cast<int>(holdWorkingDirectory()); });
            }),
            static_cast<int>(DirectoryHold::kTakenByOther));
}

TEST(DirectoryHold, ALockNeedsADirectoryThatCanBeRead) {
  TempDirectory dir;
  // Write and search for the owner but no read: the directory can be entered, not opened for
  // reading.
  ASSERT_EQ(chmod(dir.path().c_str(), 0311), 0);
  EXPECT_EQ(inChild([] {
              // Root reads any directory: as nobody then.
              if (geteuid() == 0 && (chown(".", 65534, 65534) != 0 || setuid(65534) != 0)) return 99;
              return static_cast<int>(holdByLock());
            }),
            static_cast<int>(DirectoryHold::kNone));
}

TEST(DirectoryHold, NoDescriptorLeftIsNoResources) {
  TempDirectory dir;
  EXPECT_EQ(inChild([] {
              // dup() gives the lowest free number. If that is 3, a limit of 3 allows only 0 to 2,
              // all in use, so the next open fails.
              const int lowestFree = dup(0);
              close(lowestFree);
              rlimit none{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
              if (setrlimit(RLIMIT_NOFILE, &none) != 0) return 99;
              return static_cast<int>(holdWorkingDirectory());
            }),
            static_cast<int>(DirectoryHold::kNoResources));
}

}  // namespace
}  // namespace rp
