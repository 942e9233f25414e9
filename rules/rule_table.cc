// The first-line file and the rule table: every field item is built whole
// in the text store, then written as one output statement.
#include "rules/rule_table.h"

#include "system/process.h"
#include "textio/file_output.h"
#include "textio/line_input.h"
#include "textio/text.h"

namespace rp {

namespace {

constexpr int kFirstLineFile = 2;
constexpr int kRuleTable = 3;
constexpr int kFields = 12;

constexpr Text kHeader[kFields] = {"Rule",  "Transfer",    "In/outcoming", "Stop",
                                   "Manual", "What",       "Contains",     "Value",
                                   "Conjunction", "What2", "Contains2",    "Value2"};

void append(Process& p, TextBuilder& item, Text bytes) {
  // An empty Text may have no bytes at all to point to.
  if (!bytes.empty()) appendToText(p, item, bytes.data(), bytes.size());
}

// quote, the field with each quotation mark doubled, quote, and the separator
// unless last. Raises 5 when the item would pass 32,767 bytes and 14 when the
// store has no room, before anything of it is written.
Text fieldItem(Process& p, Text field, bool last) {
  const Text quote = p.run.quote;
  TextBuilder item = beginText(p);
  append(p, item, quote);
  for (size_t at = field.find('"'); at != Text::npos; at = field.find('"')) {
    append(p, item, field.substr(0, at + 1));
    append(p, item, quote);
    field.remove_prefix(at + 1);
  }
  append(p, item, field);
  append(p, item, quote);
  if (!last) append(p, item, p.run.separator);
  return finishText(p, item);
}

// One row: twelve output statements to file 3, the last ending the line.
void writeRow(Process& p, const Text (&fields)[kFields], Step firstStep) {
  for (int i = 0; i < kFields; ++i) {
    checkKeyboard(p, firstStep + i);
    size_t mark = p.texts.mark();
    bool last = i == kFields - 1;
    Text item = fieldItem(p, fields[i], last);
    selectOutput(p, kRuleTable);
    if (last) {
      writeTextLine(p, item);
    } else {
      writeText(p, item);
      endOutput(p);
    }
    p.texts.release(mark);
  }
}

}  // namespace

void writeFirstLineFile(Process& p, Text firstLine) {
  checkKeyboard(p, Step::kOpenFirstLineFile);
  openFile(p, "O", kFirstLineFile, "ruleport.out");
  checkKeyboard(p, Step::kWriteFirstLine);
  selectOutput(p, kFirstLineFile);
  writeTextLine(p, firstLine);
  checkKeyboard(p, Step::kCloseFirstLineFile);
  closeFile(p, kFirstLineFile);
}

void startRuleTable(Process& p) {
  checkKeyboard(p, Step::kOpenRuleTable);
  openFile(p, "O", kRuleTable, "ruleport.csv");
  writeRow(p, kHeader, Step::kWriteHeaderField);
}

void writeRuleRow(Process& p, const RuleRecord& record) {
  const Text fields[kFields] = {record.rule,    record.transfer,  record.inOutcoming,
                                record.stop,    record.manual,    record.what,
                                record.contains, record.value,    record.conjunction,
                                record.what2,   record.contains2, record.value2};
  writeRow(p, fields, Step::kWriteField);
}

}  // namespace rp
