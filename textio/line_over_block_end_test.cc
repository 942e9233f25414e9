// Lines over a block's end, taken by the line scanner with the next block
// read behind their bytes: the lines, the end, the errors and the very reads
// of the byte rules.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "textio/fake_text_io.h"
#include "textio/file_opening.h"
#include "textio/line_input.h"
#include "textio/line_scanner.h"

namespace rp {
namespace {

using namespace std::string_literals;
using Op = FakeFiles::Op;

const std::string kPath = "C:\\WORK\\RULEPORT.FIL";

// What a reader of data got: its lines, the error it ended with (0 for
// none), and the sizes asked for and got of its reads.
struct Reading {
  std::vector<std::string> lines;
  int error = 0;
  std::vector<size_t> reads;
};

// Reads the lines of data while the end test says there are more, with
// nextLine() when scanner, else with readLine(). A read fault waits as
// fault says.
Reading readAll(const std::string& data, bool scanner,
                std::optional<FakeFiles::Fault> fault = std::nullopt) {
  FakeTextIo f;
  f.machine.files.addFile(kPath, data);
  if (fault) f.machine.files.faults.push_back(*fault);
  Reading reading;
  LinesAhead ahead;
  auto status = f.run([&] {
    openFile(f.process, "I", 1, "RULEPORT.FIL");
    while (!atEndOfFile(f.process, 1)) {
      const size_t mark = f.process.texts.mark();
      reading.lines.emplace_back(scanner ? nextLine(f.process, inputFile(f.process, 1), ahead)
                                         : readLine(f.process, 1));
      f.process.texts.release(mark);
    }
  });
  if (status) reading.error = f.process.end.lastError;
  for (const FakeFiles::Call& call : f.machine.files.calls) {
    if (call.op == Op::kRead) reading.reads.push_back(call.size);
  }
  return reading;
}

void expectAsTheRules(const std::string& data, const std::string& name,
                      std::optional<FakeFiles::Fault> fault = std::nullopt) {
  const Reading rules = readAll(data, false, fault);
  const Reading scanned = readAll(data, true, fault);
  EXPECT_EQ(scanned.lines, rules.lines) << name;
  EXPECT_EQ(scanned.error, rules.error) << name;
  EXPECT_EQ(scanned.reads, rules.reads) << name;
}

// Lines of up to 700 bytes, mostly plain, now and then another special
// byte, and a CR alone at times.
TEST(LineOverBlockEnd, GivesTheLinesEndAndReadsOfTheByteRules) {
  std::mt19937 random(1989);
  const char alphabet[] = {'a', '"', '\t', ' ', '\r', '\n', '\0', '\x1A'};
  std::discrete_distribution<int> mostlyPlain({60, 3, 2, 10, 0, 0, 1, 0});
  std::discrete_distribution<int> anything({40, 5, 5, 5, 12, 12, 4, 1});
  std::uniform_int_distribution<int> lineLength(0, 700);
  for (int round = 0; round < 300; ++round) {
    std::string data;
    const bool plain = round % 4 != 0;
    while (data.size() < 3000) {
      for (int i = lineLength(random) / (round % 3 + 1); i > 0; --i) {
        data += alphabet[plain ? mostlyPlain(random) : anything(random)];
      }
      data += round % 7 == 3 && data.size() % 5 == 0 ? "\r" : "\r\n";
    }
    data.resize(std::uniform_int_distribution<size_t>(0, data.size())(random));
    expectAsTheRules(data, "round " + std::to_string(round));
  }
}

// The end of the data just behind a block, a CR, a Ctrl-Z or another
// special byte as a block's last byte, and lines longer than a block.
TEST(LineOverBlockEnd, KeepsTheEndOfTheDataAtABlocksEnd) {
  const std::string y507(507, 'y');
  const std::string cases[] = {
      "ab\r\n" + std::string(506, 'y') + "\r\n",
      "ab\r\n" + y507 + "\r",
      "ab\r\n" + y507 + "\r\ncd\r\n",
      "ab\r\n" + y507 + "\rcd\r\n",
      "ab\r\n" + y507 + "\r\r\n",
      std::string(510, 'x') + "\r\n" + std::string(510, 'x') + "\r\n",
      std::string(511, 'x') + "\r\nz",
      "ab\r\n" + std::string(600, 'y'),
      "ab\r\n" + std::string(506, 'y') + "\r\n\x1A",
      "ab\r\n" + y507 + "\x1A" + "cd\r\n",
      "ab\r\n" + y507 + "\n" + "cd\r\n",
      "ab\r\n" + y507 + "\0" + "cd\r\n"s,
      "ab\r\n" + std::string(300, 'y') + "\x1A" + std::string(300, 'z'),
      "ab\r\n" + std::string(1200, 'y') + "\r\ncd\r\n",
      "ab\r\n" + std::string(2000, 'y'),
  };
  for (const std::string& data : cases) expectAsTheRules(data, std::to_string(data.size()));
}

// A read that fails in the middle of a line ends the reading as the refill
// of the rules does, after the same lines, with the same error.
TEST(LineOverBlockEnd, AFailedReadIsReportedAsTheRefillReportsIt) {
  std::string data;
  for (int i = 0; data.size() < 2000; ++i) data += "line " + std::to_string(i) + " of some length\r\n";
  const Status failures[] = {Status::dosError(dos::kAccessDenied),
                             Status::dosError(dos::kSharingViolation),
                             Status::criticalError(CriticalError::kDriveNotReady)};
  for (int nth : {2, 3, 4}) {
    for (const Status& failure : failures) {
      const FakeFiles::Fault fault{Op::kRead, nth, failure};
      expectAsTheRules(data, "read " + std::to_string(nth), fault);
      EXPECT_NE(readAll(data, true, fault).error, 0);
    }
  }
}

}  // namespace
}  // namespace rp
