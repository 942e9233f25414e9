// The record reader: nine lines by position, three optional lines by their
// content, with a keyboard check before every read, test and setting.
#include "rules/rule_record.h"

#include "system/fatal.h"
#include "system/process.h"
#include "textio/file_output.h"
#include "textio/line_input.h"
#include "textio/text.h"

namespace rp {

namespace {

constexpr int kWorkingCopy = 1;

bool beginsWith(Text line, Text prefix) { return line.substr(0, prefix.size()) == prefix; }

// "stop" or "manual" followed by nothing but blanks.
bool isWordLine(Text line, Text word) { return withoutTrailingBlanks(line) == word; }

Text readAfterCheck(Process& p, Step step) {
  checkKeyboard(p, step);
  return readLine(p, kWorkingCopy);
}

}  // namespace

void readRuleRecord(Process& p, RuleRecord& record) {
  // The fields of the record before live above the mark: their room is
  // reused for this one.
  p.texts.release(p.run.recordMark);

  Text line = readAfterCheck(p, Step::kReadRuleLine);
  checkKeyboard(p, Step::kTestRuleLine);
  constexpr Text kRulePrefix = "rule ";
  if (!beginsWith(line, kRulePrefix)) {
    checkKeyboard(p, Step::kWriteRuleWrong);
    writeTextLine(p, "Rule wrong");
    checkKeyboard(p, Step::kStopAfterRuleWrong);
    stopRun(p);
  }
  checkKeyboard(p, Step::kSetRule);
  record.rule = line.substr(kRulePrefix.size());

  line = readAfterCheck(p, Step::kReadTransferLine);
  checkKeyboard(p, Step::kTestTransferLine);
  constexpr Text kTransferPrefix = "transfer ";
  if (beginsWith(line, kTransferPrefix)) {
    checkKeyboard(p, Step::kSetTransfer);
    record.transfer = line.substr(kTransferPrefix.size());
    line = readAfterCheck(p, Step::kReadCandidateLine);
  } else {
    checkKeyboard(p, Step::kSetTransfer);
    record.transfer = Text();
  }

  checkKeyboard(p, Step::kTestStopLine);
  if (isWordLine(line, "stop")) {
    checkKeyboard(p, Step::kSetStop);
    record.stop = "stop ";
    record.inOutcoming = readAfterCheck(p, Step::kReadInOutcoming);
  } else {
    checkKeyboard(p, Step::kSetStop);
    record.stop = Text();
    checkKeyboard(p, Step::kSetInOutcoming);
    record.inOutcoming = line;
  }

  line = readAfterCheck(p, Step::kReadManualLine);
  checkKeyboard(p, Step::kTestManualLine);
  if (isWordLine(line, "manual")) {
    checkKeyboard(p, Step::kSetManual);
    record.manual = "manual";
    record.what = readAfterCheck(p, Step::kReadWhat);
  } else {
    checkKeyboard(p, Step::kSetManual);
    record.manual = Text();
    checkKeyboard(p, Step::kSetWhat);
    record.what = line;
  }

  Text* const lastLines[] = {&record.contains, &record.value,     &record.conjunction,
                             &record.what2,    &record.contains2, &record.value2};
  int i = 0;
  for (Text* field : lastLines) *field = readAfterCheck(p, Step::kReadLastLine + i++);
}

}  // namespace rp
