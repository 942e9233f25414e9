#include "textio/line_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "textio/fake_text_io.h"
#include "textio/file_opening.h"
#include "textio/line_input.h"

namespace rp {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

const std::string kPath = "C:\\WORK\\RULEPORT.FIL";

// The lines that read takes of data, given it opened as file 1.
Lines linesTaken(const std::string& data,
                 const std::function<void(TextIo&, OpenFile&, LinesAhead&, Lines&)>& read) {
  FakeTextIo f;
  f.machine.files.addFile(kPath, data);
  Lines lines;
  LinesAhead ahead;
  auto status = f.run([&] {
    openFile(f.process, "I", 1, "RULEPORT.FIL");
    read(f.process, inputFile(f.process, 1), ahead, lines);
  });
  EXPECT_FALSE(status) << "error " << f.process.end.lastError;
  return lines;
}

// Reads the lines of data while the end test says there are more, each
// line with nextLine() or readLine() as useScanner says.
Lines readLines(const std::string& data, const std::function<bool()>& useScanner) {
  return linesTaken(data, [&](TextIo& p, OpenFile& file, LinesAhead& ahead, Lines& lines) {
    while (!atEndOfFile(p, 1)) {
      lines.emplace_back(useScanner() ? nextLine(p, file, ahead) : readLine(p, 1));
    }
  });
}

// The first count lines of data, all with nextLine() and nothing between,
// the lines after the first read as the record reader reads them.
Lines readLinesInARow(const std::string& data, size_t count) {
  return linesTaken(data, [&](TextIo& p, OpenFile& file, LinesAhead& ahead, Lines& lines) {
    for (size_t i = 0; i < count; ++i) {
      lines.emplace_back(
          nextLine(p, file, ahead, i == 0 ? ReadSince::kAnything : ReadSince::kNothingElse));
    }
  });
}

// The lines of data as the rules give them byte by byte: the data ends at
// the first Ctrl-Z; a CR ends a line and takes an LF directly after it
// along; an LF is stored, and so is a CR or LF directly after a stored LF;
// a NUL is dropped.
Lines linesByTheRules(const std::string& data) {
  const size_t end = std::min(data.find('\x1A'), data.size());
  Lines lines;
  size_t at = 0;
  while (at < end) {
    std::string line;
    bool afterLf = false;
    while (at < end) {
      const char c = data[at++];
      if (c == '\r' && !afterLf) {
        if (at < end && data[at] == '\n') ++at;
        break;
      }
      afterLf = c == '\n';
      if (c != '\0') line += c;
    }
    lines.push_back(line);
  }
  return lines;
}

// Whatever the bytes, and however the reads by nextLine() and by readLine()
// take turns, the lines are those of the byte rules.
TEST(NextLine, GivesTheLinesOfTheByteRules) {
  std::mt19937 random(2007);
  const char alphabet[] = {'a', '"', '\t', ' ', '\r', '\n', '\0', '\x1A'};
  // Mostly plain CR LF lines, now and then another special byte.
  std::discrete_distribution<int> mostlyPlain({60, 3, 2, 10, 0, 0, 1, 0});
  std::discrete_distribution<int> anything({40, 5, 5, 5, 12, 12, 4, 1});
  std::uniform_int_distribution<int> lineLength(0, 40);
  for (int round = 0; round < 400; ++round) {
    std::string data;
    bool plain = round % 2 == 0;
    while (data.size() < 1800) {
      for (int i = lineLength(random); i > 0; --i) {
        data += alphabet[plain ? mostlyPlain(random) : anything(random)];
      }
      data += "\r\n";
    }
    data.resize(std::uniform_int_distribution<size_t>(0, data.size())(random));
    const Lines expected = linesByTheRules(data);
    ASSERT_EQ(readLines(data, [] { return false; }), expected) << "round " << round;
    std::bernoulli_distribution scannerTurn(round % 3 == 0 ? 1.0 : 0.8);
    ASSERT_EQ(readLines(data, [&] { return scannerTurn(random); }), expected)
        << "round " << round;
    ASSERT_EQ(readLinesInARow(data, expected.size()), expected) << "round " << round;
  }
}

// What was found in one buffer fill is not taken for the next, even where
// the position has come round to the same offset.
TEST(NextLine, NoticesTheBufferFilledAnew) {
  // The third line ends at offset 4 of the second block, so the fourth
  // starts at offset 6 of it, where the second started in the first; the
  // fifth line's CR lies where the second's lay.
  const std::string third = std::string(496, 'x') + "yyyy";
  const std::string data = "abcd\r\nefghijkl\r\n" + third + "\r\nij\r\nklmn\r\n";
  FakeTextIo f;
  f.machine.files.addFile(kPath, data);
  LinesAhead ahead;
  Lines lines;
  EXPECT_FALSE(f.run([&] {
    openFile(f.process, "I", 1, "RULEPORT.FIL");
    OpenFile& file = inputFile(f.process, 1);
    EXPECT_FALSE(atEndOfFile(f.process, 1));  // fills the buffer
    lines.emplace_back(nextLine(f.process, file, ahead));
    lines.emplace_back(readLine(f.process, 1));
    lines.emplace_back(readLine(f.process, 1));
    lines.emplace_back(nextLine(f.process, file, ahead));
    lines.emplace_back(nextLine(f.process, file, ahead));
  }));
  EXPECT_EQ(lines, (Lines{"abcd", "efghijkl", third, "ij", "klmn"}));
}

// The cases where a window or the buffer's end cuts a line or a line end.
TEST(NextLine, TakesOnlyPlainLinesThatLieInTheBuffer) {
  const std::string x15(15, 'x');
  const std::string x63(63, 'x');
  const std::string x64(64, 'x');
  const std::string x510(510, 'x');
  const std::string cases[] = {
      "ab\r\n\r\ncd\r\n",
      "a\tb\x01\x1B\r\n",
      "ab\r\ncd\r",
      "ab\r\ncd\rx\r\n",
      "ab\r\nc\nd\r\n",
      "ab\r\n\n\r\n",
      "ab\r\nc\0d\r\n"s,
      "ab\r\nc\x1A\r\n",
      x63 + "\r\nab\r\n",
      x63 + "\rab\r\n",
      x64 + "\r\n",
      x63 + "\r\n" + x63 + "\n\r\n",
      x15 + "\r\n" + std::string(100, 'a') + "\r\n" + std::string(300, 'b') + "\r\n",
      x510 + "\r\nsecond block\r\n",
      std::string(511, 'x') + "\r\nsecond block\r\n",
      std::string(509, 'x') + "\r\n\r\nsecond block\r\n",
      // A last CR alone in a short second block, where the first block held
      // an LF just behind it.
      std::string(99, 'a') + "\r\n" + std::string(409, 'b') + "\r\n" + std::string(99, 'c') +
          "\r",
  };
  for (const std::string& data : cases) {
    const Lines expected = linesByTheRules(data);
    EXPECT_EQ(readLines(data, [] { return true; }), expected) << data.substr(0, 40);
    EXPECT_EQ(readLines(data, [] { return false; }), expected) << data.substr(0, 40);
    EXPECT_EQ(readLinesInARow(data, expected.size()), expected) << data.substr(0, 40);
  }
}

TEST(NextLine, RaisesTheErrorsOfReadLine) {
  FakeTextIo f;
  f.machine.files.addFile(kPath, "only\r\n");
  LinesAhead ahead;
  auto status = f.run([&] {
    openFile(f.process, "I", 1, "RULEPORT.FIL");
    EXPECT_EQ(nextLine(f.process, inputFile(f.process, 1), ahead), "only");
    nextLine(f.process, inputFile(f.process, 1), ahead);
  });
  EXPECT_TRUE(status);
  EXPECT_EQ(f.process.end.lastError, 62);
}

}  // namespace
}  // namespace rp
