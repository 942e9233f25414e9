// What the POSIX files do beyond the shared contract: host names, locks
// held by others, what a handle is, and descriptors that are not files.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/posix_machine.h"
#include "platform/posix_temp_directory_test.h"

namespace rp {
namespace {

// GoogleTest builds a new fixture for each test, so dir is new each time, while files refers to
// whatever object posixFiles() hands out.
class PosixFilesInDirectory : public ::testing::Test {
 protected:
  Files& files = posixFiles();
  TempDirectory dir;
};

TEST_F(PosixFilesInDirectory, UpperCaseFullPathCreatesAndFindsTheFile) {
  dir.makeDirectory("mail");
  // The directory exists as "mail" but is asked for as MAIL, so the lookup has to match it without
  // regard to case. The last part matches nothing yet and is created as spelled.
  std::string name = dir.dosPath() + "\\MAIL\\RULEPORT.CSV";
  // A fixed mask makes the mode check below independent of the caller's: 0666 without the bits of
  // 027 is 0640. The old mask returns before the first assertion, which could leave the test
  // early.
  mode_t previous = umask(027);
  Handle h = -1;
  Status created = files.create(name, &h);
  umask(previous);
  ASSERT_TRUE(created.ok());
  size_t written;
  ASSERT_TRUE(files.write(h, "row\r\n", 5, &written).ok());
  // fcntl() takes h directly: a handle here is the file descriptor itself.
  EXPECT_NE(fcntl(h, F_GETFD) & FD_CLOEXEC, 0) << "the interpreter must not inherit it";
  ASSERT_TRUE(files.close(h).ok());

  struct stat info;
  ASSERT_EQ(stat(dir.path("mail/RULEPORT.CSV").c_str(), &info), 0) << "named as given";
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  ASSERT_TRUE(files.open(name, Files::Access::kRead, &h).ok());
  char buffer[16];
  size_t got;
  ASSERT_TRUE(files.read(h, buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "row\r\n");
  files.close(h);
}

// Another open of the file holds an OFD lock, as another process would.
TEST_F(PosixFilesInDirectory, LockHeldByAnotherRefusesConflictingAccess) {
  struct Case {
    const char* what;
    short held;
    bool create;
    Files::Access access;
    bool refused;
  };
  // A write lock shuts out readers too, a read lock only those who would write. Creating counts as
  // writing; its row's access value is not used, as create() takes none.
  const Case cases[] = {
      {"read under a write lock", F_WRLCK, false, Files::Access::kRead, true},
      {"write under a read lock", F_RDLCK, false, Files::Access::kWrite, true},
      {"create under a read lock", F_RDLCK, true, Files::Access::kWrite, true},
      {"read under a read lock", F_RDLCK, false, Files::Access::kRead, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.writeFile("HELD.TXT", "kept");
    // Open for both, since fcntl() grants a read lock only on a readable descriptor and a write
    // lock only on a writable one.
    int other = ::open(dir.path("HELD.TXT").c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    // The zeroed start and length cover the whole file, and OFD locks require l_pid to be 0.
    struct flock lock = {};
    lock.l_type = c.held;
    lock.l_whence = SEEK_SET;
    // An OFD lock belongs to the open file, not the process, so it conflicts even with a second
    // open in this same process; a classic F_SETLK lock would not.
    ASSERT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);

    Handle h = -1;
    std::string name = dir.dosPath() + "\\HELD.TXT";
    Status status = c.create ? files.create(name, &h) : files.open(name, c.access, &h);
    if (c.refused) {
      EXPECT_EQ(status.error, dos::kLockViolation);
    } else {
      EXPECT_TRUE(status.ok());
      files.close(h);
    }
    // For the refused create this shows that the file is not emptied before the lock is found.
    EXPECT_EQ(dir.readFile("HELD.TXT"), "kept");
    ::close(other);
  }
}

TEST_F(PosixFilesInDirectory, DeviceInfoTellsTerminalsDevicesAndFiles) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  int null = ::open("/dev/null", O_RDWR);
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  // O_NOCTTY keeps the pty from becoming the controlling terminal, which would change the expected
  // answer. The open has to follow grantpt() and unlockpt().
  int terminal = ::open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);

  struct Case {
    const char* what;
    int fd;
    DeviceInfo expected;
  };
  const Case cases[] = {
      // The console is the controlling terminal only, which this pty is
      // not (tests/standard_streams_test.py runs one that is).
      {"a terminal that is not the controlling one", terminal, {true, false, false}},
      {"null device", null, {true, false, false}},
      {"pipe", pipeEnds[1], {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceInfo info;
    ASSERT_TRUE(files.deviceInfo(c.fd, &info).ok());
    EXPECT_EQ(info.characterDevice, c.expected.characterDevice);
    EXPECT_EQ(info.consoleInput, c.expected.consoleInput);
    EXPECT_EQ(info.consoleOutput, c.expected.consoleOutput);
  }
  for (int fd : {pipeEnds[0], pipeEnds[1], null, master, terminal}) ::close(fd);
}

TEST_F(PosixFilesInDirectory, CuttingAndSeekingOnAPipeDoNothing) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  size_t written = 99;
  // Writing no bytes is the DOS way to cut a file at its position. A pipe can neither be cut nor
  // positioned, yet both calls must report success.
  EXPECT_TRUE(files.write(pipeEnds[1], "", 0, &written).ok());
  EXPECT_TRUE(files.seekEnd(pipeEnds[1]).ok());
  ASSERT_TRUE(files.write(pipeEnds[1], "ab", 2, &written).ok());
  char buffer[4];
  size_t got = 0;
  ASSERT_TRUE(files.read(pipeEnds[0], buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(buffer, got), "ab");
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
}

TEST_F(PosixFilesInDirectory, HandleOpenForWritingRefusesReads) {
  dir.writeFile("DATA.TXT", "abc");
  Handle h = -1;
  ASSERT_TRUE(files.open(dir.dosPath() + "\\DATA.TXT", Files::Access::kWrite, &h).ok());
  char buffer[4];
  // Starts at 99 so that the 0 below proves the failed read set the count.
  size_t got = 99;
  EXPECT_EQ(files.read(h, buffer, sizeof buffer, &got).error, dos::kAccessDenied);
  EXPECT_EQ(got, 0u);
  files.close(h);
}

}  // namespace
}  // namespace rp
