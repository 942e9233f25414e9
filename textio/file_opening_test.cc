/*
 * Tests how openFile() and fullPath() behave on an in-memory machine, from the path made of a name
 * to the record, the handle and the error number. Path cases set the fake's drive and directory
 * and compare strings. The opening tests go through a fixture that turns a raised error into a
 * return value and counts handles and records before the end of the process closes them. Openings
 * made through one fixture share its machine, so files opened earlier in a test stay open for the
 * later steps.
 */
#include <gtest/gtest.h>

#include <string>

#include "textio/fake_text_io.h"
#include "textio/file_output.h"
#include "textio/file_opening.h"

namespace rp {
namespace {

// A leading separator skips the current directory, and separators stay as they were given:
// "/tmp/x" becomes "C:/TMP/X". A drive other than the current one starts at its root, so with D:
// current, "c:name" becomes "C:\NAME". In "1:x" the first byte is no letter, so the whole name
// counts as relative.
TEST(FullPath, MakesFullUpperCasePaths) {
  struct {
    // What the fake reports as the current drive; a share such as "\\srv\share" is longer than two
    // characters and so never equals a drive given in a name.
    const char* drive;
    const char* directory;
    const char* name;
    const char* path;
  } cases[] = {
      {"C:", "WORK", "ruleport.out", "C:\\WORK\\RULEPORT.OUT"},
      {"C:", "WORK", "RULEPORT.FIL", "C:\\WORK\\RULEPORT.FIL"},
      {"C:", "HOME\\ANN", "sub\\x.csv", "C:\\HOME\\ANN\\SUB\\X.CSV"},
      {"C:", "", "ruleport.csv", "C:\\RULEPORT.CSV"},
      {"C:", "WORK", "\\data\\x.txt", "C:\\DATA\\X.TXT"},
      {"C:", "WORK", "/tmp/x", "C:/TMP/X"},
      {"C:", "WORK", "c:name", "C:\\WORK\\NAME"},
      {"C:", "WORK", "c:\\name", "C:\\NAME"},
      {"C:", "WORK", "d:name", "D:\\NAME"},
      {"C:", "WORK", "D:/x", "D:/X"},
      {"C:", "WORK", "1:x", "C:\\WORK\\1:X"},
      // Only a to z change.
      {"C:", "WORK", "gr\xFC\xDF" "e ~{}.txt", "C:\\WORK\\GR\xFC\xDF" "E ~{}.TXT"},
      {"D:", "DATA", "d:name", "D:\\DATA\\NAME"},
      {"D:", "DATA", "c:name", "C:\\NAME"},
      // A network share that is the current directory is its drive.
      {"\\\\srv\\share", "SUB", "ruleport.fil", "\\\\SRV\\SHARE\\SUB\\RULEPORT.FIL"},
      {"\\\\srv\\share", "", "ruleport.fil", "\\\\SRV\\SHARE\\RULEPORT.FIL"},
      {"\\\\srv\\share", "SUB", "\\x.txt", "\\\\SRV\\SHARE\\X.TXT"},
      {"\\\\srv\\share", "SUB", "c:name", "C:\\NAME"},
  };
  for (const auto& c : cases) {
    FakeTextIo f;
    f.machine.files.drive = c.drive;
    f.machine.files.workDirectory = c.directory;
    EXPECT_EQ(fullPath(f.process, c.name), c.path) << c.drive << " " << c.name;
  }
}

// Runs openFile() on a machine of its own and keeps what a failed opening left behind. The
// references point into f, which therefore has to be declared first.
struct Opening {
  FakeTextIo f;
  TextIo& p = f.process;
  FakeFiles& files = f.machine.files;

  // The error that opening ends with, or 0.
  int open(Text mode, int number, Text name) {
    // The second function looks at the state while it is still as the error left it; afterwards
    // the closing hook would have emptied the table and hidden a leaked handle.
    return f.runAndLook([&] { openFile(p, mode, number, name); },
                        [&] {
                          handlesAtTheEnd = files.openHandles();
                          recordsAtTheEnd = p.files.count;
                        })
               ? p.end.lastError
               : 0;
  }
  // Open handles and records when opening ended (before the end of the
  // process closes anything).
  int handlesAtTheEnd = 0;
  size_t recordsAtTheEnd = 0;
};

TEST(OpenFile, MakesTheRecordOfAnInputFile) {
  Opening o;
  o.files.addFile("C:\\WORK\\RULEPORT.FIL", "data");
  // The mode is given in lower case here, and the name is found through the current directory
  // C:\WORK.
  ASSERT_EQ(o.open("i", 1, "RULEPORT.FIL"), 0);
  const OpenFile* file = o.p.files.find(1);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->mode, FileMode::kInput);
  EXPECT_EQ(file->width, 255);
  // Exact equality also shows that an input file is not marked for a cut.
  EXPECT_EQ(file->flags, kMoreData);
  EXPECT_EQ(file->bufferSize, 512);
  EXPECT_EQ(file->path, "C:\\WORK\\RULEPORT.FIL");
  EXPECT_EQ(o.files.openHandles(), 1);
}

TEST(OpenFile, CreatesAMissingOutputFileEmptyAndKeepsAnExistingOneUntilItsFirstWrite) {
  Opening o;
  o.files.addFile("C:\\WORK\\RULEPORT.CSV", "old rows");
  ASSERT_EQ(o.open("o", 3, "ruleport.csv"), 0);
  // Only the first byte of the mode counts, so "Output" works like "o".
  ASSERT_EQ(o.open("Output", 2, "ruleport.out"), 0);
  EXPECT_EQ(o.files.contents("C:\\WORK\\RULEPORT.CSV"), "old rows");
  EXPECT_EQ(o.files.contents("C:\\WORK\\RULEPORT.OUT"), "");
  // The pending cut is why the old rows are still there: the file is shortened at its first buffer
  // write or its close.
  EXPECT_EQ(o.p.files.find(3)->flags, kMoreData | kCutPending);
  // The new file was created, closed and opened again: one handle each.
  EXPECT_EQ(o.files.count(FakeFiles::Op::kCreate), 1);
  EXPECT_EQ(o.files.openHandles(), 2);
}

// Each row prepares a machine, opens one file and expects one error number. Where a row breaks two
// rules, the number shows which check comes first: an empty mode with an empty name gives 54, not
// 52.
TEST(OpenFile, ErrorsInTheOrderOfTheChecks) {
  struct Case {
    const char* name;
    std::function<void(Opening&)> setUp;
    const char* mode;
    int number;
    const char* file;
    int error;
  };
  auto none = [](Opening&) {};
  auto existing = [](Opening& o) { o.files.addFile("C:\\WORK\\A.TXT", "a"); };
  // Rows with a fault at kCreate name a file that does not exist, because the create is reached
  // only after the first open reports file not found. The same refusal, too many open files, gives
  // 67 for output but 53 for input, since each direction has its own fallback number.
  const Case cases[] = {
      {"empty mode", none, "", 1, "", 54},
      {"mode other than I or O", none, "R", 1, "a.txt", 54},
      {"empty name", none, "I", 0, "", 52},
      {"number 0", existing, "I", 0, "a.txt", 52},
      {"number 256", existing, "I", 256, "a.txt", 52},
      {"number in use", [](Opening& o) {
         o.files.addFile("C:\\WORK\\A.TXT", "a");
         o.files.addFile("C:\\WORK\\B.TXT", "b");
         o.open("I", 1, "b.txt");
       }, "I", 1, "a.txt", 55},
      {"same path open for input, then output", [](Opening& o) {
         o.files.addFile("C:\\WORK\\A.TXT", "a");
         o.open("I", 1, "A.TXT");
       }, "O", 2, "a.txt", 55},
      {"same path spelt otherwise", [](Opening& o) { o.open("O", 1, "a.txt"); }, "O", 2,
       "C:\\WORK\\A.TXT", 55},
      {"no such directory, input", none, "I", 1, "nodir\\a.txt", 76},
      {"no such directory, output", none, "O", 1, "\\nodir\\a.txt", 76},
      {"another drive", none, "O", 1, "D:a.txt", 76},
      {"no such file, input", none, "I", 1, "RULEPORT.FIL", 53},
      {"held by another process", [](Opening& o) {
         o.files.addFile("C:\\WORK\\A.TXT", "a");
         o.files.file("C:\\WORK\\A.TXT")->heldByOther = true;
       }, "I", 1, "a.txt", 70},
      {"read-only file for output", [](Opening& o) {
         o.files.addFile("C:\\WORK\\A.TXT", "a");
         o.files.file("C:\\WORK\\A.TXT")->readOnly = true;
       }, "O", 1, "a.txt", 75},
      {"a directory", [](Opening& o) { o.files.addDirectory("C:\\WORK\\SUB"); }, "I", 1,
       "sub", 75},
      {"too many open files, output", [](Opening& o) { o.files.maxHandles = 0; }, "O", 1,
       "new.txt", 67},
      {"too many open files, input", [](Opening& o) {
         o.files.addFile("C:\\WORK\\A.TXT", "a");
         o.files.maxHandles = 0;
       }, "I", 1, "a.txt", 53},
      {"create refused", [](Opening& o) {
         o.files.faults.push_back(
             {FakeFiles::Op::kCreate, 1, Status::dosError(dos::kTooManyOpenFiles)});
       }, "O", 1, "new.txt", 67},
      {"drive not ready", [](Opening& o) {
         o.files.faults.push_back(
             {FakeFiles::Op::kOpen, 1, Status::criticalError(CriticalError::kDriveNotReady)});
       }, "I", 1, "a.txt", 71},
      {"write-protected disk at the create", [](Opening& o) {
         o.files.faults.push_back(
             {FakeFiles::Op::kCreate, 1, Status::criticalError(CriticalError::kWriteProtected)});
       }, "O", 1, "new.txt", 70},
      {"unknown media", [](Opening& o) {
         o.files.faults.push_back(
             {FakeFiles::Op::kOpen, 1, Status::criticalError(CriticalError::kUnknownMedia)});
       }, "O", 1, "a.txt", 72},
  };
  for (const Case& c : cases) {
    Opening o;
    c.setUp(o);
    // Counted after setUp, which may itself have opened a file: in the "number in use" row one
    // handle and one record are there before the tested call.
    int handles = o.files.openHandles();
    size_t records = o.p.files.count;
    EXPECT_EQ(o.open(c.mode, c.number, c.file), c.error) << c.name;
    // A failed opening leaves no handle and no record behind.
    EXPECT_EQ(o.handlesAtTheEnd, handles) << c.name;
    EXPECT_EQ(o.recordsAtTheEnd, records) << c.name;
  }
}

// The search for an equal path runs only when the new file is for output, so two inputs may share
// a path under different numbers.
TEST(OpenFile, InputNeedsNoPathOfItsOwn) {
  Opening o;
  o.files.addFile("C:\\WORK\\A.TXT", "a");
  EXPECT_EQ(o.open("I", 1, "a.txt"), 0);
  EXPECT_EQ(o.open("I", 2, "A.TXT"), 0);
}

// The system open comes before the search for a free record, so when the list is full the new
// handle already exists and must be closed before 7 is raised.
TEST(OpenFile, RaisesSevenWhenTheListIsFullAndClosesTheHandle) {
  Opening o;
  for (int number = 1; number <= static_cast<int>(kMaxOpenFiles); ++number) {
    ASSERT_EQ(o.open("O", number, "f" + std::to_string(number)), 0);
  }
  EXPECT_EQ(o.open("O", 200, "one.more"), 7);
  // One handle for each listed file, and none for the refused one.
  EXPECT_EQ(o.handlesAtTheEnd, static_cast<int>(kMaxOpenFiles));
}

// The close has to free the path as well as the number, because the second opening uses both again
// and would otherwise end with 55.
TEST(OpenFile, NumberIsFreeAgainAfterTheClose) {
  Opening o;
  ASSERT_EQ(o.open("O", 2, "ruleport.out"), 0);
  ASSERT_FALSE(o.f.run([&] { closeFile(o.p, 2); }));
  EXPECT_EQ(o.open("O", 2, "ruleport.out"), 0);
}

// A device has no length to cut, so the flags must lack kCutPending although the file is opened
// for output.
TEST(OpenFile, MarksACharacterDeviceAndNeverCutsIt) {
  Opening o;
  o.files.addDirectory("C:\\DEV");
  o.files.addFile("C:\\DEV\\LP", "");
  // Set before the opening, because openFile() asks for the device information once, right after
  // it has the handle.
  o.files.file("C:\\DEV\\LP")->characterDevice = true;
  ASSERT_EQ(o.open("O", 1, "\\dev\\lp"), 0);
  EXPECT_EQ(o.p.files.find(1)->flags, kMoreData | kCharacterDevice);
}

}  // namespace
}  // namespace rp
