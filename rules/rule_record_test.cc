#include "rules/rule_record.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "system/keyboard_check.h"
#include "textio/fake_text_io.h"
#include "textio/file_opening.h"
#include "textio/line_input.h"
#include "textio/text_io.h"

namespace rp {
namespace {

using Fields = std::array<std::string, 12>;

Fields fieldsOf(const RuleRecord& r) {
  return {std::string(r.rule),     std::string(r.transfer), std::string(r.inOutcoming),
          std::string(r.stop),     std::string(r.manual),   std::string(r.what),
          std::string(r.contains), std::string(r.value),    std::string(r.conjunction),
          std::string(r.what2),    std::string(r.contains2), std::string(r.value2)};
}

std::string crlfLines(const std::vector<std::string>& lines) {
  std::string data;
  for (const std::string& line : lines) data += line + "\r\n";
  return data;
}

// A working copy holding data, open as file 1 behind its first line, as the
// driver leaves it before the first record.
struct Reader : FakeTextIo {
  RuleRecord record;
  Conversion conversion;
  explicit Reader(const std::string& data) {
    machine.files.addFile("C:\\WORK\\RULEPORT.FIL", data);
    run([&] { openFile(process, "I", 1, "RULEPORT.FIL"); });
    conversion.recordMark = process.texts.mark();
  }
  std::optional<int> read() {
    return run([&] { readRuleRecord(process, conversion, record); });
  }
};

// The seven lines that every record ends with, by position.
const std::vector<std::string> kTail = {"what", "c", "v", "and", "w2", "c2", "v2"};
std::vector<std::string> record(std::vector<std::string> head,
                                const std::vector<std::string>& tail = kTail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}
// The fields of a record whose first lines gave these, ending with kTail.
Fields expect(std::string rule, std::string transfer, std::string inOutcoming,
              std::string stop, std::string manual, std::string what = "what") {
  return {rule, transfer, inOutcoming, stop, manual, what, "c", "v", "and", "w2", "c2", "v2"};
}

enum class Outcome { kRecord, kRuleWrong, kEndOfData };

struct GrammarCase {
  const char* name;
  std::string data;
  Outcome outcome;
  Fields fields;
};

TEST(ReadRuleRecord, Grammar) {
  const GrammarCase cases[] = {
      {"nine lines, no optional line", crlfLines(record({"rule a", "in"})), Outcome::kRecord,
       expect("a", "", "in", "", "")},
      {"twelve lines, every optional line",
       crlfLines(record({"rule a", "transfer box", "stop", "in", "manual"})), Outcome::kRecord,
       expect("a", "box", "in", "stop ", "manual")},
      {"\"rule \" alone gives an empty rule", crlfLines(record({"rule ", "in"})),
       Outcome::kRecord, expect("", "", "in", "", "")},
      {"two blanks after rule keep one", crlfLines(record({"rule  a ", "in"})),
       Outcome::kRecord, expect(" a ", "", "in", "", "")},
      {"\"transfer \" alone", crlfLines(record({"rule a", "transfer ", "in"})),
       Outcome::kRecord, expect("a", "", "in", "", "")},
      {"transfer without its blank is the in/outcoming line",
       crlfLines(record({"rule a", "transfer"})), Outcome::kRecord,
       expect("a", "", "transfer", "", "")},
      {"Transfer in capitals", crlfLines(record({"rule a", "Transfer x"})), Outcome::kRecord,
       expect("a", "", "Transfer x", "", "")},
      {"transfer with a blank in front", crlfLines(record({"rule a", " transfer x"})),
       Outcome::kRecord, expect("a", "", " transfer x", "", "")},
      {"stop with trailing blanks", crlfLines(record({"rule a", "stop   ", "in"})),
       Outcome::kRecord, expect("a", "", "in", "stop ", "")},
      {"stop after transfer", crlfLines(record({"rule a", "transfer t", "stop", "in"})),
       Outcome::kRecord, expect("a", "t", "in", "stop ", "")},
      {"stop followed by a tab", crlfLines(record({"rule a", "stop\t"})), Outcome::kRecord,
       expect("a", "", "stop\t", "", "")},
      {"stop with a blank in front", crlfLines(record({"rule a", " stop"})), Outcome::kRecord,
       expect("a", "", " stop", "", "")},
      {"Stop", crlfLines(record({"rule a", "Stop"})), Outcome::kRecord,
       expect("a", "", "Stop", "", "")},
      {"STOP", crlfLines(record({"rule a", "STOP"})), Outcome::kRecord,
       expect("a", "", "STOP", "", "")},
      {"stops", crlfLines(record({"rule a", "stops"})), Outcome::kRecord,
       expect("a", "", "stops", "", "")},
      {"in/outcoming keeps its trailing blanks", crlfLines(record({"rule a", "in  "})),
       Outcome::kRecord, expect("a", "", "in  ", "", "")},
      {"after a stop line, a transfer line is the in/outcoming line",
       crlfLines(record({"rule a", "stop", "transfer x"})), Outcome::kRecord,
       expect("a", "", "transfer x", "stop ", "")},
      {"a second stop line is the in/outcoming line",
       crlfLines(record({"rule a", "stop", "stop"})), Outcome::kRecord,
       expect("a", "", "stop", "stop ", "")},
      {"a stop line after in/outcoming is the What line",
       crlfLines(record({"rule a", "in", "stop"}, {"c", "v", "and", "w2", "c2", "v2"})),
       Outcome::kRecord, expect("a", "", "in", "", "", "stop")},
      {"manual with trailing blanks", crlfLines(record({"rule a", "in", "manual  "})),
       Outcome::kRecord, expect("a", "", "in", "", "manual")},
      {"Manual is the What line",
       crlfLines(record({"rule a", "in", "Manual"}, {"c", "v", "and", "w2", "c2", "v2"})),
       Outcome::kRecord, expect("a", "", "in", "", "", "Manual")},
      {"manual with a blank in front is the What line",
       crlfLines(record({"rule a", "in", " manual"}, {"c", "v", "and", "w2", "c2", "v2"})),
       Outcome::kRecord, expect("a", "", "in", "", "", " manual")},
      {"the line after a manual line is What whatever it holds",
       crlfLines(record({"rule a", "in", "manual"}, {"manual", "c", "v", "and", "w2", "c2",
                                                     "v2"})),
       Outcome::kRecord, expect("a", "", "in", "", "manual", "manual")},
      {"semicolons and quotation marks stay as read",
       crlfLines(record({"rule \"a;b\"", "in"}, {"w", "c", "v \"x\";y", "and", "w2", "c2", ""})),
       Outcome::kRecord,
       {"\"a;b\"", "", "in", "", "", "w", "c", "v \"x\";y", "and", "w2", "c2", ""}},
      {"the last line may end in CR alone",
       crlfLines(record({"rule a", "in"}, {"what", "c", "v", "and", "w2", "c2"})) + "v2\r",
       Outcome::kRecord, expect("a", "", "in", "", "")},
      {"the last line may end with the data",
       crlfLines(record({"rule a", "in"}, {"what", "c", "v", "and", "w2", "c2"})) + "v2",
       Outcome::kRecord, expect("a", "", "in", "", "")},
      {"rule without its blank", crlfLines(record({"rule", "in"})), Outcome::kRuleWrong, {}},
      {"Rule in capitals", crlfLines(record({"Rule a", "in"})), Outcome::kRuleWrong, {}},
      {"rule with a blank in front", crlfLines(record({" rule a", "in"})), Outcome::kRuleWrong,
       {}},
      {"rule followed by a tab", crlfLines(record({"rule\ta", "in"})), Outcome::kRuleWrong, {}},
      {"an empty first line", "\r\n", Outcome::kRuleWrong, {}},
      {"shorter than the prefix", "rul\r\n", Outcome::kRuleWrong, {}},
      {"data ends after the rule line", "rule a\r\n", Outcome::kEndOfData, {}},
      {"data ends before Value2",
       crlfLines(record({"rule a", "in"}, {"what", "c", "v", "and", "w2", "c2"})),
       Outcome::kEndOfData, {}},
      {"three optional lines leave one line short",
       crlfLines(record({"rule a", "transfer t", "stop", "in", "manual"},
                        {"what", "c", "v", "and", "w2", "c2"})),
       Outcome::kEndOfData, {}},
  };
  for (const GrammarCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reader f(c.data);
    std::optional<int> status = f.read();
    switch (c.outcome) {
      case Outcome::kRecord:
        ASSERT_EQ(status, std::nullopt);
        EXPECT_EQ(fieldsOf(f.record), c.fields);
        break;
      case Outcome::kRuleWrong:
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(f.process.end.lastError, 0x9006);
        EXPECT_EQ(f.machine.display.row(1), "Rule wrong");
        break;
      case Outcome::kEndOfData:
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(f.process.end.lastError, 62);
        break;
    }
  }
}

// What a reader of records got from data: the fields of each record, the
// error it ended with (0 at the end of the data), the step it ended at, and
// the sizes of its reads.
struct Records {
  std::vector<Fields> records;
  int error = 0;
  Step step{};
  std::vector<size_t> reads;
  bool operator==(const Records&) const = default;
};

// Reads the records of data until its end or an error. byRules leaves the
// store too little room to take any record where it lies, so that every
// line goes by the rules.
Records readRecords(const std::string& data, bool byRules,
                    std::optional<FakeFiles::Fault> fault = std::nullopt) {
  Reader f(data);
  if (fault) f.machine.files.faults.push_back(*fault);
  if (byRules) f.conversion.recordMark = f.process.texts.capacity() - 4000;
  Records got;
  auto status = f.run([&] {
    while (!atEndOfFile(f.process, 1)) {
      readRuleRecord(f.process, f.conversion, f.record);
      got.records.push_back(fieldsOf(f.record));
    }
  });
  if (status) {
    got.error = f.process.end.lastError;
    got.step = f.process.step;
  }
  for (const FakeFiles::Call& call : f.machine.files.calls) {
    if (call.op == FakeFiles::Op::kRead) got.reads.push_back(call.size);
  }
  return got;
}

// Random records: optional lines or near misses of them, fields of any
// length up to a few blocks, now and then a byte with a rule of its own or a
// first line that is not a rule line; the data cut anywhere.
std::string randomRecords(std::mt19937& random, int records) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  auto field = [&] {
    const int n = pick(10) == 0 ? pick(900) : pick(40);
    std::string text;
    for (int i = 0; i < n; ++i) {
      const int k = pick(6000);
      text += k < 40 ? '\t' : k < 100 ? '"' : k == 100 ? '\0' : k == 101 ? '\r' : k == 102 ? '\n'
              : static_cast<char>('a' + pick(26));
    }
    return text;
  };
  // A near miss of an optional line is the line by position that follows.
  const char* const stops[] = {"stop", "stop  ", "Stop", "stopx"};
  const char* const manuals[] = {"manual", "manual ", "Manual", "manuals"};
  std::string data;
  for (int r = 0; r < records; ++r) {
    std::vector<std::string> lines = {pick(150) == 0 ? "rul" + field() : "rule " + field()};
    bool inOutcoming = true;
    if (pick(2)) {
      const bool real = pick(5) != 0;
      lines.push_back(real ? "transfer " + field() : "transfer");
      inOutcoming = real;
    }
    if (inOutcoming && pick(3) == 0) {
      const int k = pick(4);
      lines.push_back(stops[k]);
      inOutcoming = k < 2;
    }
    if (inOutcoming) lines.push_back(field());
    int byPosition = 7;
    if (pick(3) == 0) {
      const int k = pick(4);
      lines.push_back(manuals[k]);
      if (k >= 2) --byPosition;
    }
    for (int i = 0; i < byPosition; ++i) lines.push_back(field());
    for (const std::string& line : lines) data += line + (pick(2000) == 0 ? "\r" : "\r\n");
    if (pick(200) == 0) data += '\x1A';
  }
  data.resize(data.size() - static_cast<size_t>(pick(3) == 0 ? pick(200) : 0));
  return data;
}

// Records taken where they lie in the buffer, with the next block read
// ahead for one over its end, are the records of the rules: the same
// fields, the same end at the same step, the same reads; a read that fails
// ahead is reported where the rules meet it.
TEST(ReadRuleRecord, RecordsWhereTheyLieAreTheRecordsOfTheRules) {
  std::mt19937 random(2026);
  const Status failures[] = {Status::dosError(dos::kAccessDenied),
                             Status::criticalError(CriticalError::kDriveNotReady)};
  for (int round = 0; round < 400; ++round) {
    const std::string data = randomRecords(random, 1 + round % 12);
    SCOPED_TRACE("round " + std::to_string(round));
    std::optional<FakeFiles::Fault> fault;
    if (round % 2 == 1) {
      fault = FakeFiles::Fault{FakeFiles::Op::kRead, 2 + round % 7, failures[round % 4 / 2]};
    }
    const Records rules = readRecords(data, true, fault);
    const Records asTheyLie = readRecords(data, false, fault);
    EXPECT_EQ(asTheyLie.records, rules.records);
    EXPECT_EQ(asTheyLie.error, rules.error);
    EXPECT_EQ(asTheyLie.step, rules.step);
    EXPECT_EQ(asTheyLie.reads, rules.reads);
  }
}

// A break pressed while "Rule wrong" is written is acted on before the
// stop: the run ends with the break end.
TEST(ReadRuleRecord, ABreakDuringRuleWrongEndsWithTheBreakEnd) {
  Reader f(crlfLines(record({"Rule a", "in"})));
  f.run([&] { armKeyboardWatch(f.process); });
  f.machine.display.afterPut = [&](std::string_view bytes) {
    if (bytes.find("Rule wrong") != std::string_view::npos) {
      f.machine.keyboard.press(KeyEvent{Key::kBreak, true, false, {}});
    }
  };
  ASSERT_TRUE(f.read().has_value());
  EXPECT_EQ(f.machine.display.row(1), "Rule wrong");
  EXPECT_EQ(f.process.end.lastError, 0x800D);
  EXPECT_EQ(f.machine.console.output, "*Unterbrochen*");
}

TEST(ReadRuleRecord, EveryCallOverwritesAllTwelveFields) {
  Reader f(crlfLines(record({"rule a", "transfer t", "stop", "in", "manual"})) +
           crlfLines(record({"rule b", "in2"})));
  ASSERT_EQ(f.read(), std::nullopt);
  ASSERT_EQ(f.read(), std::nullopt);
  EXPECT_EQ(fieldsOf(f.record), expect("b", "", "in2", "", ""));
}

// Records whose last line ends in a CR alone are read by the rules, into
// the store, each in the room of the one before; plain records are taken
// where they lie in the buffer and take no room.
TEST(ReadRuleRecord, EachRecordReusesTheRoomOfTheOneBefore) {
  for (const bool byRules : {true, false}) {
    SCOPED_TRACE(byRules ? "by the rules" : "plain");
    std::string data;
    for (int i = 0; i < 200; ++i) {
      data += crlfLines(record({"rule " + std::string(300, 'r'), "in"}, {"w", "c", "v", "a", "w2", "c2"}));
      data += byRules ? "v2\r" : "v2\r\n";
    }
    Reader f(data);
    ASSERT_EQ(f.read(), std::nullopt);
    const size_t top = byRules ? f.process.texts.mark() : f.conversion.recordMark;
    for (int i = 1; i < 200; ++i) {
      ASSERT_EQ(f.read(), std::nullopt);
      ASSERT_EQ(f.process.texts.mark(), top) << "record " << i;
    }
  }
}

}  // namespace
}  // namespace rp
