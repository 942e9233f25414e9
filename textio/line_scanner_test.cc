#include "textio/line_scanner.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/fake_process.h"
#include "textio/line_input.h"

namespace rp {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// The data as a buffer of the input file: kBlockSlack bytes of junk behind
// it, which must count for nothing.
std::vector<uint16_t> lineEnds(const std::string& data, size_t from = 0, int max = 12) {
  std::string buffer = data + std::string(kBlockSlack, '\r');
  std::vector<uint16_t> ends(static_cast<size_t>(max));
  int found = findLineEnds(buffer.data(), from, data.size(), ends.data(), max);
  ends.resize(static_cast<size_t>(found));
  return ends;
}

TEST(FindLineEnds, StopsAtTheFirstLineThatIsNotPlain) {
  struct Case {
    const char* name;
    std::string data;
    std::vector<uint16_t> ends;
  };
  const std::string x15(15, 'x');
  const std::string x16(16, 'x');
  const Case cases[] = {
      {"CR LF lines", "ab\r\n\r\ncd\r\n", {2, 4, 8}},
      {"tabs and other low bytes are ordinary", "a\tb\x01\x1B\r\n", {5}},
      {"no line end", "abc", {}},
      {"CR as the last byte", "ab\r\ncd\r", {2}},
      {"CR alone", "ab\r\ncd\rx\r\n", {2}},
      {"LF alone", "ab\r\nc\nd\r\n", {2}},
      {"LF before CR", "ab\r\n\n\r\n", {2}},
      {"NUL", "ab\r\nc\0d\r\n"s, {2}},
      {"Ctrl-Z", "ab\r\nc\x1A\r\n", {2}},
      {"CR LF split over two blocks", x15 + "\r\nab\r\n", {15, 19}},
      {"CR without LF split over two blocks", x15 + "\rab\r\n", {}},
      {"line end opens a block", x16 + "\r\n", {16}},
      {"lone LF opens a block", x15 + "\r\n" + x15 + "\n\r\n", {15}},
      {"long lines", std::string(100, 'a') + "\r\n" + std::string(300, 'b') + "\r\n",
       {100, 402}},
  };
  for (const Case& c : cases) EXPECT_EQ(lineEnds(c.data), c.ends) << c.name;

  EXPECT_EQ(lineEnds("a\r\nb\r\nc\r\n", 0, 2), (std::vector<uint16_t>{1, 4})) << "at most max";
  EXPECT_EQ(lineEnds("a\r\nbc\r\nd\r\n", 3), (std::vector<uint16_t>{5, 8})) << "from the middle";
}

const std::string kPath = "C:\\WORK\\RULEPORT.FIL";

// Reads the lines of data while the end test says there are more, each
// line with nextLine() or readLine() as useScanner says.
Lines readLines(const std::string& data, const std::function<bool()>& useScanner) {
  FakeProcess f;
  f.machine.files.addFile(kPath, data);
  Lines lines;
  LinesAhead ahead;
  auto status = f.run([&] {
    openFile(f.process, "I", 1, "RULEPORT.FIL");
    while (!atEndOfFile(f.process, 1)) {
      if (useScanner()) {
        lines.emplace_back(nextLine(f.process, inputFile(f.process, 1), ahead));
      } else {
        lines.emplace_back(readLine(f.process, 1));
      }
    }
  });
  EXPECT_FALSE(status) << "error " << f.process.end.lastError;
  return lines;
}

// Whatever the bytes, and however the reads by nextLine() and by readLine()
// take turns, the lines are those that readLine() alone gives.
TEST(NextLine, GivesTheLinesThatReadLineGives) {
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
    const Lines expected = readLines(data, [] { return false; });
    std::bernoulli_distribution scannerTurn(round % 3 == 0 ? 1.0 : 0.8);
    ASSERT_EQ(readLines(data, [&] { return scannerTurn(random); }), expected)
        << "round " << round;
  }
}

// Lines found ahead in one buffer fill are not taken from the next, even
// where the position has come round to the same offset.
TEST(NextLine, NoticesTheBufferFilledAnew) {
  // The third line ends at offset 4 of the second block, so the fourth
  // starts at offset 6 of it, where the second started in the first.
  const std::string third = std::string(500, 'x') + "yyyy";
  const std::string data = "abcd\r\nefgh\r\n" + third + "\r\nij\r\nkl\r\n";
  FakeProcess f;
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
  EXPECT_EQ(lines, (Lines{"abcd", "efgh", third, "ij", "kl"}));
}

TEST(NextLine, RaisesTheErrorsOfReadLine) {
  FakeProcess f;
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
