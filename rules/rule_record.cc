// The record reader: nine lines by position, three optional lines by their
// content, with a keyboard check before every read, test and setting.
#include "rules/rule_record.h"

#include "system/fatal.h"
#include "system/process.h"
#include "textio/file_output.h"
#include "textio/line_input.h"
#include "textio/line_scanner.h"
#include "textio/text.h"

namespace rp {

namespace {

constexpr int kWorkingCopy = 1;

// The compares take the length of the literal, which makes them a load
// and a compare or two.
template <size_t N>
bool beginsWith(Text line, const char (&prefix)[N]) {
  if (line.size() < N - 1) return false;
  for (size_t i = 0; i < N - 1; ++i) {
    if (line[i] != prefix[i]) return false;
  }
  return true;
}

// "stop" or "manual" followed by nothing but blanks.
template <size_t N>
bool isWordLine(Text line, const char (&word)[N]) {
  if (!beginsWith(line, word)) return false;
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
  if (!beginsWith(line, kRulePrefix)) {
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
  if (beginsWith(line, kTransferPrefix)) {
    checkKeyboard(p, Step::kSetTransfer);
    record.transfer = line.substr(sizeof kTransferPrefix - 1);
    line = readAfterCheck(p, file, Step::kReadCandidateLine);
  } else {
    checkKeyboard(p, Step::kSetTransfer);
    record.transfer = Text();
  }

  checkKeyboard(p, Step::kTestStopLine);
  if (isWordLine(line, "stop")) {
    checkKeyboard(p, Step::kSetStop);
    record.stop = "stop ";
    record.inOutcoming = readAfterCheck(p, file, Step::kReadInOutcoming);
  } else {
    checkKeyboard(p, Step::kSetStop);
    record.stop = Text();
    checkKeyboard(p, Step::kSetInOutcoming);
    record.inOutcoming = line;
  }

  line = readAfterCheck(p, file, Step::kReadManualLine);
  checkKeyboard(p, Step::kTestManualLine);
  if (isWordLine(line, "manual")) {
    checkKeyboard(p, Step::kSetManual);
    record.manual = "manual";
    record.what = readAfterCheck(p, file, Step::kReadWhat);
  } else {
    checkKeyboard(p, Step::kSetManual);
    record.manual = Text();
    checkKeyboard(p, Step::kSetWhat);
    record.what = line;
  }

  Text* const lastLines[] = {&record.contains, &record.value,     &record.conjunction,
                             &record.what2,    &record.contains2, &record.value2};
  int i = 0;
  for (Text* field : lastLines) *field = readAfterCheck(p, file, Step::kReadLastLine + i++);
}

}  // namespace rp
