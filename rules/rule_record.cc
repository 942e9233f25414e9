// The record reader: nine lines by position, three optional lines by their
// content, with a keyboard check before every read, test and setting.
#include "rules/rule_record.h"

#include <cstdint>
#include <cstring>

#include "rules/field_words.h"
#include "system/fatal.h"
#include "system/process.h"
#include "textio/file_output.h"
#include "textio/line_input.h"
#include "textio/line_scanner.h"
#include "textio/text.h"

namespace rp {

namespace {

constexpr int kWorkingCopy = 1;

// The bytes prefix[at, at + 8) as the word that a load of them gives, and
// the mask of the first n of those bytes.
template <size_t N>
constexpr uint64_t wordAt(const char (&prefix)[N], size_t at) {
  uint64_t word = 0;
  for (size_t i = 0; i < 8 && at + i < N - 1; ++i) {
    word |= static_cast<uint64_t>(static_cast<unsigned char>(prefix[at + i])) << (8 * i);
  }
  return word;
}
constexpr uint64_t firstBytes(size_t n) { return n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1; }

inline uint64_t loadWord(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether line begins with the bytes of prefix (at most sixteen). A line in
// the store, as every line read is, is compared a word at a time whatever
// its length: its slack may be read.
template <size_t N>
bool beginsWith(const Process& p, Text line, const char (&prefix)[N]) {
  constexpr size_t n = N - 1;
  static_assert(n <= 16);
  if (!p.texts.holds(line.data())) return line.substr(0, n) == Text(prefix, n);
  uint64_t differ = (loadWord(line.data()) ^ wordAt(prefix, 0)) & firstBytes(n);
  if constexpr (n > 8) {
    differ |= (loadWord(line.data() + 8) ^ wordAt(prefix, 8)) & firstBytes(n - 8);
  }
  return (line.size() >= n) & (differ == 0);
}

// "stop" or "manual" followed by nothing but blanks.
template <size_t N>
bool isWordLine(const Process& p, Text line, const char (&word)[N]) {
  if (!beginsWith(p, line, word)) return false;
  for (size_t i = N - 1; i < line.size(); ++i) {
    if (line[i] != ' ') return false;
  }
  return true;
}

[[gnu::always_inline]] inline Text readAfterCheck(Process& p, OpenFile& file, Step step) {
  checkKeyboard(p, step);
  return nextLine(p, file, p.run.linesAhead);
}

}  // namespace

void readRuleRecord(Process& p, RuleRecord& record) {
  // The fields of the record before live above the mark: their room is
  // reused for this one.
  p.texts.release(p.run.recordMark);

  checkKeyboard(p, Step::kReadRuleLine);
  // Nothing in a record closes the working copy: it is looked up once.
  OpenFile& file = inputFile(p, kWorkingCopy);
  Text line = nextLine(p, file, p.run.linesAhead);
  checkKeyboard(p, Step::kTestRuleLine);
  constexpr char kRulePrefix[] = "rule ";
  if (!beginsWith(p, line, kRulePrefix)) {
    checkKeyboard(p, Step::kWriteRuleWrong);
    writeTextLine(p, "Rule wrong");
    checkKeyboard(p, Step::kStopAfterRuleWrong);
    stopRun(p);
  }
  checkKeyboard(p, Step::kSetRule);
  record.rule = line.substr(sizeof kRulePrefix - 1);

  line = readAfterCheck(p, file, Step::kReadTransferLine);
  checkKeyboard(p, Step::kTestTransferLine);
  constexpr char kTransferPrefix[] = "transfer ";
  if (beginsWith(p, line, kTransferPrefix)) {
    checkKeyboard(p, Step::kSetTransfer);
    record.transfer = line.substr(sizeof kTransferPrefix - 1);
    line = readAfterCheck(p, file, Step::kReadCandidateLine);
  } else {
    checkKeyboard(p, Step::kSetTransfer);
    record.transfer = kNoField;
  }

  checkKeyboard(p, Step::kTestStopLine);
  if (isWordLine(p, line, "stop")) {
    checkKeyboard(p, Step::kSetStop);
    record.stop = kStopField;
    record.inOutcoming = readAfterCheck(p, file, Step::kReadInOutcoming);
  } else {
    checkKeyboard(p, Step::kSetStop);
    record.stop = kNoField;
    checkKeyboard(p, Step::kSetInOutcoming);
    record.inOutcoming = line;
  }

  line = readAfterCheck(p, file, Step::kReadManualLine);
  checkKeyboard(p, Step::kTestManualLine);
  if (isWordLine(p, line, "manual")) {
    checkKeyboard(p, Step::kSetManual);
    record.manual = kManualField;
    record.what = readAfterCheck(p, file, Step::kReadWhat);
  } else {
    checkKeyboard(p, Step::kSetManual);
    record.manual = kNoField;
    checkKeyboard(p, Step::kSetWhat);
    record.what = line;
  }

  Text* const lastLines[] = {&record.contains, &record.value,     &record.conjunction,
                             &record.what2,    &record.contains2, &record.value2};
  int i = 0;
  for (Text* field : lastLines) *field = readAfterCheck(p, file, Step::kReadLastLine + i++);
}

}  // namespace rp
