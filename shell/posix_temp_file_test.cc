/*
 * Checks the life of a temporary file from createTempBeside() to its commit, its discard or a
 * signal that ends the process. Each test works in a fresh directory and judges the result mainly
 * by the names left there. The signal cases run in child processes, while the parent looks at the
 * directory they share.
 */
#include "shell/posix_temp_file.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace rp::shell {
namespace {

class TempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp() puts the chosen name over the X's.
    char pattern[] = "/tmp/temp-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // rmdir() removes only an empty directory, so leftovers of a failed test go first.
    for (const std::string& name : entries()) unlink((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }

  std::set<std::string> entries() const {
    std::set<std::string> names;
    DIR* d = opendir(dir_.c_str());
    if (d == nullptr) return names;
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(d);
    return names;
  }

  std::string path(const char* name) const { return dir_ + "/" + name; }

  std::string dir_;
};

TEST_F(TempFileTest, CommitReplacesTheFileAndLeavesOnlyIt) {
  std::ofstream(path("dest")) << "old";
  int fd = -1;
  std::string temp;
  ASSERT_EQ(createTempBeside(path("dest"), 0666, &fd, &temp), 0);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix:
  // the temporary must lie in the destination's directory.
  EXPECT_EQ(temp.rfind(dir_ + "/", 0), 0u) << temp;
  ASSERT_EQ(write(fd, "new", 3), 3);
  close(fd);
  EXPECT_EQ(commitTemp(temp, path("dest")), 0);
  EXPECT_EQ(entries(), std::set<std::string>{"dest"});
  std::string content;
  std::ifstream(path("dest")) >> content;
  EXPECT_EQ(content, "new");
}

TEST_F(TempFileTest, FailedCommitAndDiscardRemoveTheTemporary) {
  int fd = -1;
  std::string temp;
  ASSERT_EQ(createTempBeside(path("dest"), 0666, &fd, &temp), 0);
  close(fd);
  // The missing directory makes the rename fail, and commitTemp() must then remove the temporary
  // itself.
  EXPECT_NE(commitTemp(temp, path("no-such-dir/dest")), 0);
  EXPECT_TRUE(entries().empty());

  ASSERT_EQ(createTempBeside(path("dest"), 0666, &fd, &temp), 0);
  close(fd);
  discardTemp(temp);
  EXPECT_TRUE(entries().empty());
}

TEST_F(TempFileTest, AnEndingSignalRemovesThePendingTemporary) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                  SIGXCPU, SIGPIPE, SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS}) {
    SCOPED_TRACE(sig);
    // The child must die of the signal itself: exit code 2 means that no temporary was made, 3
    // that the signal was survived, and both fail the test.
    EXPECT_EXIT(
        {
          int fd = -1;
          std::string temp;
          if (createTempBeside(path("dest"), 0666, &fd, &temp) != 0) std::_Exit(2);
          raise(sig);
          std::_Exit(3);
        },
        ::testing::KilledBySignal(sig), "");
    EXPECT_TRUE(entries().empty());
  }
}

TEST_F(TempFileTest, AnIgnoredSignalStaysIgnored) {
  EXPECT_EXIT(
      {
        signal(SIGHUP, SIG_IGN);
        int fd = -1;
        std::string temp;
        if (createTempBeside(path("dest"), 0666, &fd, &temp) != 0) std::_Exit(2);
        raise(SIGHUP);
        discardTemp(temp);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(entries().empty());
}

}  // namespace
}  // namespace rp::shell
