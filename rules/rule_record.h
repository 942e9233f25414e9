// One filter rule record, and the reader that fills it from file 1.
#pragma once

#include "rules/conversion.h"
#include "textio/text.h"

namespace rp {

struct TextIo;

// Twelve fields in table column order.
struct RuleRecord {
  Text rule;
  Text transfer;
  Text inOutcoming;
  Text stop;
  Text manual;
  Text what;
  Text contains;
  Text value;
  Text conjunction;
  Text what2;
  Text contains2;
  Text value2;
};

// Reads the next 9 to 12 lines of file 1 and overwrites all twelve fields;
// the store above conversion.recordMark is given back first. Returns only
// with a complete record: a first line without "rule " writes "Rule wrong"
// and stops the run; data ending inside the record raises 62.
void readRuleRecord(TextIo& p, Conversion& conversion, RuleRecord& record);

}  // namespace rp
