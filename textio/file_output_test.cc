#include "textio/file_output.h"
#include "textio/output_statement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "textio/fake_text_io.h"
#include "textio/file_opening.h"

namespace rp {
namespace {

const std::string kTable = "C:\\WORK\\RULEPORT.CSV";

// ruleport.csv open for output as file 3.
struct RuleTable {
  explicit RuleTable(const char* oldContents = nullptr) {
    if (oldContents) files.addFile(kTable, oldContents);
    EXPECT_FALSE(f.run([&] { openFile(p, "O", 3, "ruleport.csv"); }));
  }
  void item(Text text) {
    selectOutput(p, 3);
    writeText(p, text);
    endOutput(p);
  }
  void line(Text text) {
    selectOutput(p, 3);
    writeTextLine(p, text);
  }
  // The sizes of the system writes so far.
  std::vector<size_t> writes() const {
    std::vector<size_t> sizes;
    for (const auto& call : files.calls) {
      if (call.op == FakeFiles::Op::kWrite) sizes.push_back(call.size);
    }
    return sizes;
  }
  // The error that body ends with, or 0.
  int error(const std::function<void()>& body) {
    return f.run(body) ? p.end.lastError : 0;
  }
  FakeTextIo f;
  TextIo& p = f.process;
  FakeFiles& files = f.machine.files;
};

TEST(FileOutput, WritesOneBlockOf512WhenThe513thByteComes) {
  RuleTable table;
  const std::string row(600, 'r');
  ASSERT_EQ(table.error([&] { table.item(row.substr(0, 512)); }), 0);
  EXPECT_TRUE(table.writes().empty());
  ASSERT_EQ(table.error([&] { table.line(row.substr(512)); }), 0);
  // The cut, then the 512 waiting bytes in one write; the rest waits.
  EXPECT_EQ(table.writes(), (std::vector<size_t>{0, 512}));
  EXPECT_EQ(table.files.contents(kTable), row.substr(0, 512));
  ASSERT_EQ(table.error([&] { closeFile(table.p, 3); }), 0);
  EXPECT_EQ(table.writes(), (std::vector<size_t>{0, 512, 90}));
  // No line end is inserted into a file, however long the row.
  EXPECT_EQ(table.files.contents(kTable), row + "\r\n");
}

TEST(FileOutput, ManyStatementsMakeOneWritePerBlock) {
  RuleTable table;
  ASSERT_EQ(table.error([&] {
              for (int i = 0; i < 1000; ++i) table.item("\"field\";");
              closeFile(table.p, 3);
            }),
            0);
  // 8000 bytes: the cut, fifteen full blocks and the rest at the close.
  std::vector<size_t> expected{0};
  expected.insert(expected.end(), 15, 512);
  expected.push_back(8000 - 15 * 512);
  EXPECT_EQ(table.writes(), expected);
}

TEST(FileOutput, CutsAnExistingLongerFile) {
  const std::string old(2000, 'o');
  {
    RuleTable table(old.c_str());  // cut at the close
    ASSERT_EQ(table.error([&] {
                table.line("short");
                closeFile(table.p, 3);
              }),
              0);
    EXPECT_EQ(table.files.contents(kTable), "short\r\n");
  }
  {
    RuleTable table(old.c_str());  // cut at the first block
    ASSERT_EQ(table.error([&] { table.item(std::string(513, 'n')); }), 0);
    EXPECT_EQ(table.files.contents(kTable), std::string(512, 'n'));
  }
  {
    RuleTable table(old.c_str());  // nothing written at all
    ASSERT_EQ(table.error([&] { closeFile(table.p, 3); }), 0);
    EXPECT_EQ(table.files.contents(kTable), "");
  }
}

TEST(FileOutput, BytesGoUnchangedAndAnEmptyLineIsCrLf) {
  RuleTable table;
  const std::string bytes("a\0b\x1A\r\n\xFF", 7);
  ASSERT_EQ(table.error([&] {
              table.item(bytes);
              table.line("");
              closeFile(table.p, 3);
            }),
            0);
  EXPECT_EQ(table.files.contents(kTable), bytes + "\r\n");
}

// The column is kept for the width rule, so only where a file has a width:
// the program's files never do (255, no limit), and then nothing counts.
TEST(FileOutput, CountsTheColumnSinceTheLastCrForTheWidthRule) {
  RuleTable table;
  table.p.files.find(3)->width = 80;
  ASSERT_EQ(table.error([&] { table.item("ab\r\x01\ncd"); }), 0);
  EXPECT_EQ(table.p.files.find(3)->column, 2);
  // 300 bytes at column 2: a line end first, then the count wraps past 255.
  ASSERT_EQ(table.error([&] { table.item(std::string(300, 'x')); }), 0);
  EXPECT_EQ(table.p.files.find(3)->column, 300 % 256);
  ASSERT_EQ(table.error([&] { closeFile(table.p, 3); }), 0);
  EXPECT_EQ(table.files.contents(kTable), "ab\r\x01\ncd\r\n" + std::string(300, 'x'));
}

TEST(SelectOutput, ErrorsAndTheTargetOfTheNextStatement) {
  struct {
    int number;
    int error;
  } cases[] = {{0, 52}, {256, 52}, {-1, 52}, {2, 52}, {1, 54}, {3, 0}};
  for (const auto& c : cases) {
    RuleTable table;
    table.files.addFile("C:\\WORK\\RULEPORT.FIL", "x");
    ASSERT_EQ(table.error([&] { openFile(table.p, "I", 1, "RULEPORT.FIL"); }), 0);
    EXPECT_EQ(table.error([&] { selectOutput(table.p, c.number); }), c.error) << c.number;
    if (c.error == 0) {
      EXPECT_EQ(table.p.outputFile, 3);
      endOutput(table.p);
      EXPECT_EQ(table.p.outputFile, 0);
    }
  }
}

TEST(CloseFile, ANumberNotOpenIsIgnored) {
  RuleTable table;
  size_t calls = table.files.calls.size();
  for (int number : {0, 2, 255, 256, 1000}) {
    EXPECT_EQ(table.error([&] { closeFile(table.p, number); }), 0);
  }
  EXPECT_EQ(table.files.calls.size(), calls);
  EXPECT_EQ(table.p.files.count, 1u);
}

TEST(CloseFile, FlushesMovesToTheEndClosesAndTargetsTheScreen) {
  RuleTable table;
  ASSERT_EQ(table.error([&] {
              selectOutput(table.p, 3);
              writeText(table.p, "x");
              closeFile(table.p, 3);
            }),
            0);
  std::vector<FakeFiles::Op> ops;
  for (const auto& call : table.files.calls) ops.push_back(call.op);
  using Op = FakeFiles::Op;
  // Opening (open, create, close, open), then write 0, write 1, seek, close.
  EXPECT_EQ(ops, (std::vector<Op>{Op::kOpen, Op::kCreate, Op::kClose, Op::kOpen, Op::kWrite,
                                  Op::kWrite, Op::kSeekEnd, Op::kClose}));
  EXPECT_EQ(table.p.outputFile, 0);
  EXPECT_EQ(table.files.openHandles(), 0);
}

TEST(CloseAllFiles, ClosesInOpeningOrder) {
  RuleTable table;  // file 3 first
  table.files.addFile("C:\\WORK\\RULEPORT.FIL", "x");
  ASSERT_EQ(table.error([&] {
              openFile(table.p, "I", 1, "RULEPORT.FIL");
              openFile(table.p, "O", 2, "ruleport.out");
            }),
            0);
  std::vector<Handle> opened;
  for (size_t i = 0; i < table.p.files.count; ++i) {
    opened.push_back(table.p.files.records[i].handle);
  }
  table.files.calls.clear();
  ASSERT_EQ(table.error([&] { closeAllFiles(table.p); }), 0);
  std::vector<Handle> closed;
  for (const auto& call : table.files.calls) {
    if (call.op == FakeFiles::Op::kClose) closed.push_back(call.handle);
  }
  EXPECT_EQ(closed, opened);
  EXPECT_EQ(table.p.files.count, 0u);
}

struct WriteFailure {
  const char* name;
  FakeFiles::Fault fault;
  bool device;
  int error;
  bool stillOpen;
};

using Op = FakeFiles::Op;

// Writing 513 bytes makes the cut (write 1) and the block write (write 2).
const WriteFailure kBlockFailures[] = {
    {"sharing conflict", {Op::kWrite, 2, Status::dosError(dos::kSharingViolation)}, false, 70,
     true},
    {"lock conflict", {Op::kWrite, 2, Status::dosError(dos::kLockViolation)}, false, 70, true},
    {"other failure", {Op::kWrite, 2, Status::dosError(dos::kAccessDenied)}, false, 75, true},
    {"the cut fails", {Op::kWrite, 1, Status::dosError(dos::kAccessDenied)}, false, 75, true},
    {"write-protected", {Op::kWrite, 2, Status::criticalError(CriticalError::kWriteProtected)},
     false, 70, true},
    {"drive not ready", {Op::kWrite, 2, Status::criticalError(CriticalError::kDriveNotReady)},
     false, 71, true},
    {"short write", {Op::kWrite, 2, Status::success(), 12}, false, 61, false},
    {"nothing written", {Op::kWrite, 2, Status::success(), 512}, false, 61, false},
    {"device failure", {Op::kWrite, 1, Status::dosError(dos::kAccessDenied)}, true, 57, true},
    {"device short write", {Op::kWrite, 1, Status::success(), 1}, true, 57, false},
    {"device not ready", {Op::kWrite, 1, Status::criticalError(CriticalError::kDriveNotReady)},
     true, 24, true},
};

TEST(FlushOutput, WriteFailuresOfAFullBuffer) {
  for (const WriteFailure& c : kBlockFailures) {
    FakeTextIo f;
    if (c.device) {
      f.machine.files.addFile("C:\\WORK\\LPT", "");
      f.machine.files.file("C:\\WORK\\LPT")->characterDevice = true;
    }
    f.machine.files.faults.push_back(c.fault);
    ASSERT_FALSE(f.run([&] { openFile(f.process, "O", 3, c.device ? "lpt" : "ruleport.csv"); }));
    // The file at the moment of the error, before the end of the process.
    const OpenFile* file = nullptr;
    int handles = -1;
    int waiting = -1;
    EXPECT_EQ(f.runAndLook(
                  [&] {
                    selectOutput(f.process, 3);
                    writeText(f.process, std::string(513, 'b'));
                  },
                  [&] {
                    file = f.process.files.find(3);
                    handles = f.machine.files.openHandles();
                    if (file) waiting = file->position;
                  }),
              1)
        << c.name;
    EXPECT_EQ(f.process.end.lastError, c.error) << c.name;
    EXPECT_EQ(file != nullptr, c.stillOpen) << c.name;
    EXPECT_EQ(handles, c.stillOpen ? 1 : 0) << c.name;
    // The failed bytes are dropped: the end of the process closes the file
    // without meeting them again.
    if (c.stillOpen) {
      EXPECT_EQ(waiting, 0) << c.name;
    }
    size_t writes = 0;
    for (const auto& call : f.machine.files.calls) writes += call.op == Op::kWrite;
    EXPECT_EQ(writes, static_cast<size_t>(c.fault.nth)) << c.name;
  }
}

TEST(FlushOutput, DiskFullIs61AndKeepsWhatFitted) {
  RuleTable table;
  table.files.diskFree = 700;
  EXPECT_EQ(table.error([&] {
              for (int i = 0; i < 3; ++i) table.item(std::string(512, 'a' + i));
              closeFile(table.p, 3);
            }),
            61);
  EXPECT_EQ(table.files.contents(kTable), std::string(512, 'a') + std::string(188, 'b'));
  EXPECT_EQ(table.p.files.count, 0u);
  EXPECT_EQ(table.files.openHandles(), 0);
}

TEST(FlushOutput, BeforeVersion3EveryDiskWriteFailureIs75) {
  RuleTable table;
  table.f.machine.host.dosVersion = {2, 11};
  table.files.faults.push_back({Op::kWrite, 2, Status::dosError(dos::kSharingViolation)});
  EXPECT_EQ(table.error([&] { table.item(std::string(513, 'x')); }), 75);
}

// An item put past the end of the buffer by its writer is stored as
// storing it would: the full buffer in one write, the rest kept; a failed
// write drops the rest with the buffer.
TEST(StoreSpill, WritesTheFullBufferAndKeepsWhatLiesBehindIt) {
  const struct {
    const char* name;
    size_t before;  // bytes waiting in the buffer
    size_t item;    // put behind them, past the buffer's end
    std::optional<FakeFiles::Fault> fault;
    int error;
    size_t kept;  // bytes in the file at the end
  } cases[] = {
      {"one byte behind the end", 500, 13, std::nullopt, 0, 513},
      {"a whole buffer behind the end", 512, 512, std::nullopt, 0, 1024},
      {"the write fails", 500, 13,
       FakeFiles::Fault{Op::kWrite, 2, Status::dosError(dos::kAccessDenied)}, 75, 0},
      {"a short write", 500, 13, FakeFiles::Fault{Op::kWrite, 2, Status::success(), 12}, 61, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RuleTable table;
    std::string bytes;
    for (size_t i = 0; i < c.before + c.item; ++i) bytes += static_cast<char>('a' + i % 26);
    ASSERT_EQ(table.error([&] { table.item(bytes.substr(0, c.before)); }), 0);
    OpenFile& file = *table.p.files.find(3);
    std::copy_n(bytes.data() + c.before, c.item, file.buffer + c.before);
    if (c.fault) table.files.faults.push_back(*c.fault);
    size_t position = 0;
    EXPECT_EQ(table.error([&] { position = storeSpill(table.p, file, c.before + c.item); }),
              c.error);
    if (c.error == 0) {
      EXPECT_EQ(position, c.before + c.item - 512);
      EXPECT_EQ(file.position, position);
      EXPECT_EQ(table.writes(), (std::vector<size_t>{0, 512}));
    }
    // The end of the process closes what is left open.
    EXPECT_EQ(table.error([&] { closeAllFiles(table.p); }), 0);
    EXPECT_EQ(table.files.contents(kTable), bytes.substr(0, c.kept));
  }
}

TEST(CloseFile, FailuresReleaseTheFileBeforeTheError) {
  const struct {
    const char* name;
    FakeFiles::Fault fault;
    int error;
  } cases[] = {
      {"last block refused", {Op::kWrite, 2, Status::dosError(dos::kAccessDenied)}, 75},
      {"last block short", {Op::kWrite, 2, Status::success(), 3}, 61},
      {"close fails", {Op::kClose, 2, Status::dosError(dos::kAccessDenied)}, 75},
      {"close meets a critical error",
       {Op::kClose, 2, Status::criticalError(CriticalError::kGeneralFailure)}, 57},
      {"seek meets a critical error",
       {Op::kSeekEnd, 1, Status::criticalError(CriticalError::kDriveNotReady)}, 71},
  };
  for (const auto& c : cases) {
    RuleTable table;  // file 3; the opening made close call 1
    table.files.addFile("C:\\WORK\\RULEPORT.FIL", "x");
    ASSERT_EQ(table.error([&] {
                openFile(table.p, "I", 1, "RULEPORT.FIL");
                table.line("row");
              }),
              0);
    table.files.faults.push_back(c.fault);
    EXPECT_EQ(table.error([&] { closeAllFiles(table.p); }), c.error) << c.name;
    EXPECT_EQ(table.p.files.find(3), nullptr) << c.name;
    EXPECT_EQ(table.p.outputFile, 0) << c.name;
    // The end of the process closes the rest; file 3 is not closed twice.
    EXPECT_EQ(table.error([&] { closeAllFiles(table.p); }), 0) << c.name;
    EXPECT_EQ(table.files.openHandles(), 0) << c.name;
    EXPECT_EQ(table.files.count(Op::kClose), 3) << c.name;
  }
}

TEST(CloseFile, ACharacterDeviceGetsItsWaitingBytesButNoCutOrSeek) {
  FakeTextIo f;
  f.machine.files.addFile("C:\\WORK\\LPT", "");
  f.machine.files.file("C:\\WORK\\LPT")->characterDevice = true;
  ASSERT_FALSE(f.run([&] {
    openFile(f.process, "O", 2, "lpt");
    selectOutput(f.process, 2);
    writeTextLine(f.process, "page");
    closeFile(f.process, 2);
  }));
  EXPECT_EQ(f.machine.files.contents("C:\\WORK\\LPT"), "page\r\n");
  EXPECT_EQ(f.machine.files.count(Op::kWrite), 1);
  EXPECT_EQ(f.machine.files.count(Op::kSeekEnd), 0);
}

}  // namespace
}  // namespace rp
