/*
 * Tests line input and the end-of-file test against file bytes held by a fake file system. A
 * fixture registers the bytes, opens them as file 1 and drains them by asking for the end before
 * each line, so a table entry needs just its data and the lines expected. Tables cover the line
 * ends and the 512-byte block edges, and random data is compared with a plain model that works one
 * byte at a time. The remaining tests look at the reads requested, the limits on a line's length
 * and storage, and the error numbers raised.
 */
#include "textio/line_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "textio/fake_text_io.h"
#include "textio/file_opening.h"

namespace rp {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

const std::string kPath = "C:\\WORK\\RULEPORT.FIL";

// A working copy with the given bytes, opened as file 1.
struct WorkingCopy {
  explicit WorkingCopy(std::string data) {
    f.machine.files.addFile(kPath, std::move(data));
    // Opening can raise an error, so it goes through run(), whose result is empty when the body
    // finishes without one.
    EXPECT_FALSE(f.run([&] { openFile(p, "I", 1, "RULEPORT.FIL"); }));
  }
  // Reads lines while the end test says there are more.
  Lines readAll() {
    Lines lines;
    // Lines are collected by reference, so those read before an error are still there to compare.
    // Asking for the end first keeps readLine() from raising error 62 when the data is used up.
    auto status = f.run([&] {
      while (!atEndOfFile(p, 1)) lines.emplace_back(readLine(p, 1));
    });
    EXPECT_FALSE(status) << "error " << p.end.lastError;
    return lines;
  }
  // Must stay declared before p: members are initialized in the order of declaration, and p binds
  // to a part of f.
  FakeTextIo f;
  TextIo& p = f.process;
};

// File contents and the lines that readAll() has to give for them.
struct Case {
  const char* name;
  std::string data;
  Lines lines;
};

// Data with a NUL needs the s suffix, because conversion from a plain literal stops at the first
// NUL. The literals split after \x1A keep a following a, c or d from being read as more hex
// digits. For "a\r\x1A\nb", the CR ends the line, the look for its LF meets the Ctrl-Z and clears
// moreData, and so the LF and b are never reached.
const Case kLineEnds[] = {
    {"CR LF", "a\r\nb\r\n", {"a", "b"}},
    {"CR alone", "a\rb\r", {"a", "b"}},
    {"no line end at the end", "a\r\nb", {"a", "b"}},
    {"one more line end at the end", "a\r\n\r\n", {"a", ""}},
    {"lone LF is data", "a\nb\nc\n", {"a\nb\nc\n"}},
    {"LF CR is data", "a\n\rb\rc", {"a\n\rb", "c"}},
    {"LF LF CR is data", "a\n\n\rb\r", {"a\n\n\rb"}},
    {"LF CR CR ends at the second CR", "a\n\r\rb", {"a\n\r", "b"}},
    {"LF NUL CR: the CR does not follow the LF", "a\n\0\rb"s, {"a\n", "b"}},
    {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
    {"CR LF LF", "a\r\n\nb\r\n", {"a", "\nb"}},
    {"LF CR LF is data", "a\n\r\nb", {"a\n\r\nb"}},
    {"NUL dropped", "a\0b\r\n"s, {"ab"}},
    {"only NUL bytes", "\0\0\r\nx"s, {"", "x"}},
    {"Ctrl-Z in a line", "ab\x1A" "cd\r\nef\r\n", {"ab"}},
    {"Ctrl-Z after the last CR LF", "a\r\n\x1A", {"a"}},
    {"Ctrl-Z after a CR", "a\r\x1A\nb", {"a"}},
    {"Ctrl-Z after an LF", "a\n\x1A\r", {"a\n"}},
    {"Ctrl-Z first", "\x1A" "a\r\n", {}},
    {"empty file", "", {}},
    {"blanks, quotes and commas stay", "  \"a\",b  \r\n", {"  \"a\",b  "}},
    {"every other byte stays", "\x01\x7F\x80\xE4\xFF\t\x1B\r\n", {"\x01\x7F\x80\xE4\xFF\t\x1B"}},
};

TEST(ReadLine, SplitsAtTheLineEnds) {
  for (const Case& c : kLineEnds) {
    WorkingCopy copy(c.data);
    EXPECT_EQ(copy.readAll(), c.lines) << c.name;
  }
}

// The cases where the 512-byte blocks matter: line lengths around the
// 255-byte pieces, and line ends split over two blocks.
TEST(ReadLine, CarriesLineEndsAndLinesAcrossBlocks) {
  // One byte short of a block, so the byte appended next is the last of the first block (offset
  // 511) and the one after it opens the second.
  const std::string x511(511, 'x');
  const Case cases[] = {
      {"254", std::string(254, 'a') + "\r\n", {std::string(254, 'a')}},
      {"255", std::string(255, 'a') + "\r\n", {std::string(255, 'a')}},
      {"256", std::string(256, 'a') + "\r\n", {std::string(256, 'a')}},
      {"510", std::string(510, 'a') + "\r\nb", {std::string(510, 'a'), "b"}},
      {"2000 in four blocks", std::string(2000, 'q'), {std::string(2000, 'q')}},
      {"CR LF split", x511 + "\r\ny", {x511, "y"}},
      {"CR then the next line's first byte", x511 + "\ry", {x511, "y"}},
      {"CR as the very last byte of a block", x511 + "\r", {x511}},
      {"LF CR split", x511 + "\n\ry\r", {x511 + "\n\ry"}},
      {"CR CR LF split after the first CR", x511 + "\r\r\n", {x511, ""}},
      {"NUL first in the next block", x511 + "\0y"s, {x511 + "y"}},
      {"Ctrl-Z first in the next block", x511 + "z\x1Ajunk", {x511 + "z"}},
      {"NUL run over three blocks", "a" + std::string(1100, '\0') + "b\r\nc", {"ab", "c"}},
      {"NUL run up to a Ctrl-Z in the next block", std::string(600, '\0') + "\x1Ax", {""}},
      {"LF, NULs to the block's end, CR", "a\n" + std::string(510, '\0') + "\rb", {"a\n", "b"}},
      {"NUL run to the end of the data", "a\r\n" + std::string(700, '\0'), {"a", ""}},
  };
  for (const Case& c : cases) {
    WorkingCopy copy(c.data);
    EXPECT_EQ(copy.readAll(), c.lines) << c.name;
  }
}

// The line rules taken literally, one byte at a time: the data ends at the
// first Ctrl-Z; CR or CR LF ends a line; an LF is data, and so is a CR or a
// further LF right behind it; NUL is dropped.
Lines linesByteByByte(const std::string& file) {
  // Without a Ctrl-Z, find() gives npos and substr() takes the whole file.
  const std::string data = file.substr(0, file.find('\x1A'));
  size_t at = 0;
  // An empty optional marks the end of the data, which keeps it distinct from a NUL byte.
  auto next = [&]() -> std::optional<char> {
    if (at == data.size()) return std::nullopt;
    return data[at++];
  };
  Lines lines;
  // A line begins only when a byte is left: "a\r" gives one line, while a trailing run of NULs
  // still gives an empty one.
  for (std::optional<char> c = next(); c; c = next()) {
    std::string line;
    while (c) {
      if (*c == '\r') {
        if (at < data.size() && data[at] == '\n') ++at;
        break;
      }
      if (*c == '\n') {
        line += '\n';
        c = next();
        // The byte after a stored CR gets no special treatment, so in LF CR CR the second CR ends
        // the line.
        if (c && *c == '\r') {
          line += '\r';
          c = next();
        }
        continue;  // a further LF is handled the same way
      }
      if (*c != 0) line += *c;
      c = next();
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(ReadLine, GivesWhatTheByteByByteRulesGive) {
  // The fixed seed repeats the same sequence of numbers, so a failing round can be run again.
  std::mt19937 random(1988);
  const char alphabet[] = {'a', 'b', ' ', '\r', '\n', '\0', '\x1A'};
  // Weights pair with alphabet by position and add up to 94. CR and LF have 12 each, so they often
  // meet; Ctrl-Z has 1, since everything behind it is ignored.
  std::discrete_distribution<int> pick({40, 20, 5, 12, 12, 4, 1});
  for (int round = 0; round < 300; ++round) {
    std::string data(std::uniform_int_distribution<size_t>(0, 1600)(random), 'a');
    for (char& c : data) c = alphabet[pick(random)];

    WorkingCopy copy(data);
    ASSERT_EQ(copy.readAll(), linesByteByByte(data)) << "round " << round;
  }
}

TEST(ReadLine, AsksTheSystemForWholeBlocks) {
  WorkingCopy copy(std::string(1300, 'a') + "\r\n" + std::string(700, 'b'));
  Lines lines = copy.readAll();
  ASSERT_EQ(lines.size(), 2u);
  // 2002 bytes: four blocks and the read that finds the end.
  std::vector<size_t> reads;
  // The size recorded is the one requested: 512 even for the fourth read, which has 2002 - 1536 =
  // 466 bytes left. The fifth finds the end and clears moreData, so the last end test needs no
  // sixth.
  for (const auto& call : copy.f.machine.files.calls) {
    if (call.op == FakeFiles::Op::kRead) reads.push_back(call.size);
  }
  EXPECT_EQ(reads, std::vector<size_t>(5, 512));
}

TEST(ReadLine, LineOfTheLongestTextAndOneByteMore) {
  // 32767 bytes is the most a line can hold; one more raises error 5.
  WorkingCopy longest(std::string(32767, 'a') + "\r\n");
  EXPECT_EQ(longest.readAll(), Lines{std::string(32767, 'a')});

  WorkingCopy tooLong(std::string(32768, 'a') + "\r\n");
  EXPECT_EQ(tooLong.f.run([&] { readLine(tooLong.p, 1); }), 1);
  EXPECT_EQ(tooLong.p.end.lastError, 5);
}

TEST(ReadLine, FullTextStoreRaises14) {
  WorkingCopy copy("a line of twenty....\r\n");
  // Leaves room for 10 bytes, too little for the line of 20.
  copy.p.texts.advance(copy.p.texts.room() - 10);
  EXPECT_EQ(copy.f.run([&] { readLine(copy.p, 1); }), 1);
  EXPECT_EQ(copy.p.end.lastError, 14);
}

TEST(AtEndOfFile, ConsumesNothing) {
  WorkingCopy copy(std::string(511, 'x') + "\r\nlast");
  EXPECT_FALSE(copy.f.run([&] {
    EXPECT_FALSE(atEndOfFile(copy.p, 1));
    EXPECT_FALSE(atEndOfFile(copy.p, 1));
    EXPECT_EQ(readLine(copy.p, 1), std::string(511, 'x'));
    // The LF of the split line end is consumed; the test reads the next
    // block and gives its first byte back.
    EXPECT_FALSE(atEndOfFile(copy.p, 1));
    EXPECT_EQ(readLine(copy.p, 1), "last");
    // Reading "last" ran into the physical end and cleared moreData, so both tests answer from
    // that flag.
    EXPECT_TRUE(atEndOfFile(copy.p, 1));
    EXPECT_TRUE(atEndOfFile(copy.p, 1));
  }));
}

TEST(ReadLine, ReadsNoBlockBehindACtrlZ) {
  // 604 bytes, so a second block exists, but the Ctrl-Z in the first clears moreData and no later
  // call reads again.
  WorkingCopy copy("ab\x1A" "c" + std::string(600, 'd'));
  EXPECT_EQ(copy.readAll(), Lines{"ab"});
  EXPECT_FALSE(copy.f.run([&] { EXPECT_TRUE(atEndOfFile(copy.p, 1)); }));
  EXPECT_EQ(copy.f.machine.files.count(FakeFiles::Op::kRead), 1);
}

struct ErrorCase {
  const char* name;
  std::function<void(TextIo&)> body;
  int error;
  // Cases that leave this out get one line, enough for a first readLine() to succeed and a second
  // to raise 62.
  std::string data = "only line\r\n";  // of the working copy
};

TEST(LineInput, ErrorsOfReadingAndTheEndTest) {
  const ErrorCase cases[] = {
      {"read a number not open", [](TextIo& p) { readLine(p, 2); }, 52},
      {"read number 0", [](TextIo& p) { readLine(p, 0); }, 52},
      {"read number 256", [](TextIo& p) { readLine(p, 256); }, 52},
      {"read an output file", [](TextIo& p) { readLine(p, 3); }, 62},
      {"read past the end",
       [](TextIo& p) {
         readLine(p, 1);
         readLine(p, 1);
       },
       62},
      {"read an empty working copy, whose end test is true at once",
       [](TextIo& p) {
         EXPECT_TRUE(atEndOfFile(p, 1));
         readLine(p, 1);
       },
       62, ""},
      {"end test on a number not open", [](TextIo& p) { atEndOfFile(p, 2); }, 52},
      {"end test on an output file", [](TextIo& p) { atEndOfFile(p, 3); }, 54},
  };
  for (const ErrorCase& c : cases) {
    WorkingCopy copy(c.data);
    // Opened in a run of its own, so that a failure here can't pass for the error the case
    // expects.
    EXPECT_FALSE(copy.f.run([&] { openFile(copy.p, "O", 3, "ruleport.csv"); }));
    EXPECT_EQ(copy.f.run([&] { c.body(copy.p); }), 1) << c.name;
    EXPECT_EQ(copy.p.end.lastError, c.error) << c.name;
  }
}

TEST(ReadLine, ReadFailuresOfTheSecondBlock) {
  struct {
    Status status;
    int error;
  } cases[] = {
      {Status::dosError(dos::kSharingViolation), 70},
      {Status::dosError(dos::kLockViolation), 70},
      {Status::dosError(dos::kAccessDenied), 75},
      {Status::dosError(dos::kInvalidHandle), 75},
      {Status::criticalError(CriticalError::kDriveNotReady), 71},
      {Status::criticalError(CriticalError::kReadFault), 57},
  };
  for (const auto& c : cases) {
    WorkingCopy copy(std::string(600, 'a'));
    // Fails the second read. The 600 bytes hold no line end, so readLine() uses up the first 512
    // and has to refill in the middle of the line.
    copy.f.machine.files.faults.push_back({FakeFiles::Op::kRead, 2, c.status});
    // Starts false, so the check below also fails if the second callback never runs.
    bool openAtTheError = false;
    EXPECT_EQ(copy.f.runAndLook([&] { readLine(copy.p, 1); },
                                [&] { openAtTheError = copy.p.files.find(1) != nullptr; }),
              1);
    EXPECT_EQ(copy.p.end.lastError, c.error);
    // A failing read leaves the file open.
    EXPECT_TRUE(openAtTheError);
  }
}

}  // namespace
}  // namespace rp
