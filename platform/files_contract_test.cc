// The Files contract, run against the in-memory fake and the host's files
// (POSIX or Windows), so that what the program's tests learn from the fake
// holds on the host.
#ifdef _WIN32
#include "platform/windows_files_side_test.h"
#else
#include "platform/posix_files_side_test.h"
#endif

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "platform/fake_machine.h"

namespace rp {
namespace {

constexpr uint16_t kNoError = 0;

// Each machine gives its Files and a way to set up and look at the files
// in the directory that a test works in. Entries are DOS names relative to
// that directory ("SUB\\FILE.TXT").
class FakeSide {
 public:
  Files& files() { return fake_; }
  std::string name(const std::string& entry) const { return "C:\\WORK\\" + entry; }
  void addFile(const std::string& entry, const std::string& data) {
    fake_.addFile(name(entry), data);
  }
  void addDirectory(const std::string& entry) { fake_.addDirectory(name(entry)); }
  bool makeReadOnly(const std::string& entry) {
    fake_.file(name(entry))->readOnly = true;
    return true;
  }
  std::string contents(const std::string& entry) { return fake_.contents(name(entry)); }
  char missingDrive() const { return 'D'; }
  bool dotDotByName() const { return false; }
  // Leaves room for `more` open handles, until unlimitHandles().
  void limitHandles(int more) {
    saved_ = fake_.maxHandles;
    fake_.maxHandles = fake_.openHandles() + more;
  }
  void unlimitHandles() { fake_.maxHandles = saved_; }
  // Writes with room for only `room` more bytes on the disk.
  Status writeWithRoom(size_t room, Handle h, const std::string& data, size_t* written) {
    fake_.diskFree = room;
    Status status = fake_.write(h, data.data(), data.size(), written);
    fake_.diskFree = SIZE_MAX;
    return status;
  }

 private:
  FakeFiles fake_;
  int saved_ = 0;
};

template <typename Side>
class FilesContract : public ::testing::Test {
 protected:
  Handle openOk(const std::string& entry, Files::Access access) {
    Handle h = -1;
    Status status = files.open(side.name(entry), access, &h);
    EXPECT_TRUE(status.ok()) << entry << ": error " << status.error;
    return h;
  }
  Handle createOk(const std::string& entry) {
    Handle h = -1;
    Status status = files.create(side.name(entry), &h);
    EXPECT_TRUE(status.ok()) << entry << ": error " << status.error;
    return h;
  }
  void writeOk(Handle h, const std::string& data) {
    size_t written = 0;
    ASSERT_TRUE(files.write(h, data.data(), data.size(), &written).ok());
    ASSERT_EQ(written, data.size());
  }
  std::string readAll(Handle h) {
    std::string data;
    char buffer[4];  // smaller than the files, so that reading goes on
    size_t got;
    do {
      EXPECT_TRUE(files.read(h, buffer, sizeof buffer, &got).ok());
      data.append(buffer, got);
    } while (got > 0);
    return data;
  }
  void closeOk(Handle h) { EXPECT_TRUE(files.close(h).ok()); }

  Side side;
  Files& files = side.files();
};

using Sides = ::testing::Types<FakeSide, HostSide>;
class SideNames {
 public:
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, FakeSide> ? "Fake" : HostSide::kName;
  }
};
TYPED_TEST_SUITE(FilesContract, Sides, SideNames);

TYPED_TEST(FilesContract, RefusedOpensGiveTheirErrors) {
  this->side.addFile("DATA.TXT", "x");
  this->side.addDirectory("SUB");
  struct Case {
    const char* entry;
    Files::Access access;
    uint16_t error;
  };
  const Case cases[] = {
      {"MISSING.TXT", Files::Access::kRead, dos::kFileNotFound},
      {"MISSING\\DATA.TXT", Files::Access::kRead, dos::kPathNotFound},
      {"DATA.TXT\\DATA.TXT", Files::Access::kRead, dos::kPathNotFound},
      {"SUB", Files::Access::kRead, dos::kAccessDenied},
      {"SUB", Files::Access::kWrite, dos::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Handle h = -1;
    Status status = this->files.open(this->side.name(c.entry), c.access, &h);
    EXPECT_EQ(status.error, c.error);
    EXPECT_FALSE(status.critical);
  }
  Handle h = -1;
  const std::string otherDrive = std::string(1, this->side.missingDrive()) + ":\\DATA.TXT";
  EXPECT_EQ(this->files.open(otherDrive, Files::Access::kRead, &h).error, dos::kPathNotFound);
  EXPECT_EQ(this->files.create(this->side.name("MISSING\\NEW.TXT"), &h).error,
            dos::kPathNotFound);
  EXPECT_EQ(this->files.create(this->side.name("SUB"), &h).error, dos::kAccessDenied);
}

TYPED_TEST(FilesContract, CreatedFileReadsBack) {
  Handle out = this->createOk("NEW.TXT");
  this->writeOk(out, "first line\r\nsecond");
  this->closeOk(out);
  Handle in = this->openOk("NEW.TXT", Files::Access::kRead);
  EXPECT_EQ(this->readAll(in), "first line\r\nsecond");
  this->closeOk(in);
  EXPECT_EQ(this->side.contents("NEW.TXT"), "first line\r\nsecond");
}

TYPED_TEST(FilesContract, CreateCutsAnExistingFile) {
  this->side.addFile("OLD.TXT", "old contents");
  Handle h = this->createOk("OLD.TXT");
  this->writeOk(h, "new");
  this->closeOk(h);
  EXPECT_EQ(this->side.contents("OLD.TXT"), "new");
}

TYPED_TEST(FilesContract, ZeroByteWriteCutsAtThePosition) {
  this->side.addFile("DATA.TXT", "abcdef");
  Handle h = this->openOk("DATA.TXT", Files::Access::kWrite);
  this->writeOk(h, "XY");
  size_t written = 99;
  EXPECT_TRUE(this->files.write(h, "", 0, &written).ok());
  EXPECT_EQ(written, 0u);
  this->closeOk(h);
  EXPECT_EQ(this->side.contents("DATA.TXT"), "XY");
}

TYPED_TEST(FilesContract, OpenForWritingKeepsTheFileUntilWritten) {
  this->side.addFile("DATA.TXT", "abcdef");
  this->closeOk(this->openOk("DATA.TXT", Files::Access::kWrite));
  EXPECT_EQ(this->side.contents("DATA.TXT"), "abcdef");
}

TYPED_TEST(FilesContract, SeekEndAppends) {
  this->side.addFile("DATA.TXT", "abc");
  Handle h = this->openOk("DATA.TXT", Files::Access::kWrite);
  EXPECT_TRUE(this->files.seekEnd(h).ok());
  this->writeOk(h, "de");
  this->closeOk(h);
  EXPECT_EQ(this->side.contents("DATA.TXT"), "abcde");
}

TYPED_TEST(FilesContract, ReadOnlyFileRefusesWriting) {
  this->side.addFile("LOCKED.TXT", "keep");
  if (!this->side.makeReadOnly("LOCKED.TXT")) GTEST_SKIP() << "read-only files are writable here";
  Handle h = -1;
  EXPECT_EQ(this->files.open(this->side.name("LOCKED.TXT"), Files::Access::kWrite, &h).error,
            dos::kAccessDenied);
  EXPECT_EQ(this->files.create(this->side.name("LOCKED.TXT"), &h).error, dos::kAccessDenied);
  this->closeOk(this->openOk("LOCKED.TXT", Files::Access::kRead));
  EXPECT_EQ(this->side.contents("LOCKED.TXT"), "keep");
}

TYPED_TEST(FilesContract, HandleOpenForReadingRefusesWrites) {
  this->side.addFile("DATA.TXT", "abc");
  Handle h = this->openOk("DATA.TXT", Files::Access::kRead);
  size_t written = 99;
  EXPECT_EQ(this->files.write(h, "x", 1, &written).error, dos::kAccessDenied);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(this->files.write(h, "", 0, &written).error, dos::kAccessDenied);
  this->closeOk(h);
  EXPECT_EQ(this->side.contents("DATA.TXT"), "abc");
}

TYPED_TEST(FilesContract, OnlyAHandleWithReadAccessReads) {
  this->side.addFile("DATA.TXT", "abc");
  struct Case {
    const char* name;
    bool create;
    Files::Access access;
    uint16_t error;
    size_t got;
  };
  const Case cases[] = {
      {"opened for reading: the bytes", false, Files::Access::kRead, kNoError, 3},
      {"opened for writing: refused", false, Files::Access::kWrite, dos::kAccessDenied, 0},
      {"created, which reads and writes: nothing behind its end", true, Files::Access::kWrite,
       kNoError, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Handle h = c.create ? this->createOk("NEW.TXT") : this->openOk("DATA.TXT", c.access);
    char buffer[8];
    size_t got = 99;
    EXPECT_EQ(this->files.read(h, buffer, sizeof buffer, &got).error, c.error);
    EXPECT_EQ(got, c.got);
    this->closeOk(h);
  }
  EXPECT_EQ(this->side.contents("DATA.TXT"), "abc");
}

// Names are resolved as DOS resolves them: '/' separates as '\' does, "."
// stays, ".." goes up, an empty component is skipped, letters match in
// either case; a directory on the way must exist. Windows takes ".." on the
// name before it looks (as every Windows program sees names), so there a
// directory that ".." leaves again is never looked for.
TYPED_TEST(FilesContract, NamesWithSlashesAndDots) {
  this->side.addFile("DATA.TXT", "top");
  this->side.addDirectory("SUB");
  this->side.addFile("SUB\\DATA.TXT", "in sub");
  struct Case {
    const char* entry;
    uint16_t error;
    const char* data;
    bool leftByDotDot = false;  // a directory on the way that ".." leaves
  };
  const Case cases[] = {
      {"SUB/DATA.TXT", kNoError, "in sub"},
      {".\\DATA.TXT", kNoError, "top"},
      {"SUB\\.\\DATA.TXT", kNoError, "in sub"},
      {"SUB\\..\\DATA.TXT", kNoError, "top"},
      {"SUB/../SUB/./DATA.TXT", kNoError, "in sub"},
      {"SUB\\\\DATA.TXT", kNoError, "in sub"},
      {"sub\\data.txt", kNoError, "in sub"},
      {"MISSING\\..\\DATA.TXT", dos::kPathNotFound, "", true},
      {"DATA.TXT\\..\\DATA.TXT", dos::kPathNotFound, "", true},
      {"SUB\\..", dos::kAccessDenied, ""},
      {"SUB\\", dos::kAccessDenied, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    Handle h = -1;
    Status status = this->files.open(this->side.name(c.entry), Files::Access::kRead, &h);
    const bool byName = c.leftByDotDot && this->side.dotDotByName();
    EXPECT_EQ(status.error, byName ? kNoError : c.error);
    if (status.ok()) {
      EXPECT_EQ(this->readAll(h), byName ? "top" : c.data);
      this->closeOk(h);
    }
  }
}

TYPED_TEST(FilesContract, ClosedHandleIsInvalid) {
  this->side.addFile("DATA.TXT", "abc");
  Handle h = this->openOk("DATA.TXT", Files::Access::kRead);
  this->closeOk(h);
  char buffer[4];
  size_t got = 99;
  EXPECT_EQ(this->files.read(h, buffer, sizeof buffer, &got).error, dos::kInvalidHandle);
  EXPECT_EQ(got, 0u);
  size_t written = 99;
  EXPECT_EQ(this->files.write(h, "x", 1, &written).error, dos::kInvalidHandle);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(this->files.write(h, "", 0, &written).error, dos::kInvalidHandle);
  EXPECT_EQ(this->files.seekEnd(h).error, dos::kInvalidHandle);
  DeviceInfo info;
  EXPECT_EQ(this->files.deviceInfo(h, &info).error, dos::kInvalidHandle);
  EXPECT_EQ(this->files.close(h).error, dos::kInvalidHandle);
}

TYPED_TEST(FilesContract, DiskFileIsNoCharacterDevice) {
  Handle h = this->createOk("NEW.TXT");
  DeviceInfo info{true, true, true};
  EXPECT_TRUE(this->files.deviceInfo(h, &info).ok());
  EXPECT_FALSE(info.characterDevice);
  EXPECT_FALSE(info.consoleInput || info.consoleOutput);
  this->closeOk(h);
  EXPECT_EQ(this->files.currentDrive(), "C:");
}

// What only the host's sides have: devices, pipes and links.
template <typename Side>
using HostFiles = FilesContract<Side>;
TYPED_TEST_SUITE(HostFiles, ::testing::Types<HostSide>, SideNames);

// A device at a name opened for writing is never written as a file (a name
// planted to lead there): refused, while it may still be read.
TYPED_TEST(HostFiles, ADeviceIsRefusedForWritingAndStillRead) {
  const std::string device = this->side.deviceName();
  Handle h = -1;
  EXPECT_EQ(this->files.open(device, Files::Access::kWrite, &h).error, dos::kAccessDenied);
  EXPECT_EQ(this->files.create(device, &h).error, dos::kAccessDenied);
  ASSERT_TRUE(this->files.open(device, Files::Access::kRead, &h).ok());
  this->closeOk(h);
}

// A write open looks at what stands at the name first: a pipe, or a link to
// a pipe or a directory, is refused and never opened (no open waits for a
// pipe's reader). A link to a plain file is followed where the host takes
// the user's own links (POSIX, outside a shared sticky directory) and
// refused where it takes none (Windows). A side leaves out the rows that it
// cannot set up. The Windows side is built without this test: under wine a
// link call makes no link and no pipe stands in a directory, so it could
// only skip; tests/wine/planted_entries_test.py plants both through the host
// and runs the program over them instead.
#ifndef _WIN32
TYPED_TEST(HostFiles, WriteOpensRefuseWhatIsNoPlainFile) {
  this->side.addFile("DATA.TXT", "keep");
  this->side.addDirectory("SUB");
  const bool pipe = this->side.addPipe("PIPE.TXT");
  struct Case {
    const char* entry;
    bool made;
    bool refused;
  };
  const Case cases[] = {
      {"PIPE.TXT", pipe, true},
      {"TOPIPE.TXT", pipe && this->side.addLink("TOPIPE.TXT", "PIPE.TXT"), true},
      {"TOSUB.TXT", this->side.addLink("TOSUB.TXT", "SUB"), true},
      {"TODATA.TXT", this->side.addLink("TODATA.TXT", "DATA.TXT"), !this->side.followsOwnLinks()},
  };
  bool any = false;
  for (const Case& c : cases) {
    if (!c.made) continue;
    any = true;
    SCOPED_TRACE(c.entry);
    Handle h = -1;
    Status status = this->files.open(this->side.name(c.entry), Files::Access::kWrite, &h);
    EXPECT_EQ(status.error, c.refused ? dos::kAccessDenied : kNoError);
    if (status.ok()) this->closeOk(h);
    status = this->files.create(this->side.name(c.entry), &h);
    EXPECT_EQ(status.error, c.refused ? dos::kAccessDenied : kNoError);
    if (status.ok()) this->closeOk(h);
    EXPECT_EQ(this->side.contents("DATA.TXT"), c.refused ? "keep" : "");
  }
  ASSERT_TRUE(any) << "this side makes neither pipes nor links";
}
#endif

// The rows of the machine's limits: a full disk and no handle left. They
// run over the sides whose limits a test can set. Windows has neither: no
// limit stands in for a full disk (the program tests under wine fill a
// small file system instead) and no handle table of its own runs out.
template <typename Side>
using FilesLimits = FilesContract<Side>;
#ifdef _WIN32
using LimitSides = ::testing::Types<FakeSide>;
#else
using LimitSides = ::testing::Types<FakeSide, HostSide>;
#endif
TYPED_TEST_SUITE(FilesLimits, LimitSides, SideNames);

TYPED_TEST(FilesLimits, FullDiskIsAShortWrite) {
  Handle h = this->createOk("NEW.TXT");
  size_t written = 0;
  Status status = this->side.writeWithRoom(3, h, "abcdefgh", &written);
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(written, 3u);
  written = 99;
  status = this->side.writeWithRoom(0, h, "ijk", &written);
  EXPECT_TRUE(status.ok());
  EXPECT_EQ(written, 0u);
  this->closeOk(h);
  EXPECT_EQ(this->side.contents("NEW.TXT"), "abc");
}

TYPED_TEST(FilesLimits, NoHandleLeftIsTooManyOpenFiles) {
  this->side.addFile("DATA.TXT", "abc");
  // An open and a close before the limit: the first check of a type by the
  // undefined-behaviour sanitizer takes descriptors of its own.
  this->closeOk(this->openOk("DATA.TXT", Files::Access::kRead));
  this->side.limitHandles(1);
  Handle first = this->openOk("DATA.TXT", Files::Access::kRead);
  Handle h = -1;
  EXPECT_EQ(this->files.open(this->side.name("DATA.TXT"), Files::Access::kRead, &h).error,
            dos::kTooManyOpenFiles);
  EXPECT_EQ(this->files.create(this->side.name("NEW.TXT"), &h).error, dos::kTooManyOpenFiles);
  this->closeOk(first);
  this->closeOk(this->openOk("DATA.TXT", Files::Access::kWrite));
  // The limit goes before the test's own end, whose checks by the sanitizer
  // may take descriptors too.
  this->side.unlimitHandles();
}

}  // namespace
}  // namespace rp
