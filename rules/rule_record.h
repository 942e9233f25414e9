// The reader that fills one filter rule record from file 1.
#pragma once

#include "rules/conversion.h"
#include "rules/rule_fields.h"

namespace rp {

struct TextIo;

// Reads the next 9 to 12 lines of file 1 and overwrites all twelve fields;
// the store above conversion.recordMark is given back first. Returns only
// with a complete record: a first line without "rule " writes "Rule wrong"
// and stops the run; data ending inside the record raises 62.
void readRuleRecord(TextIo& p, Conversion& conversion, RuleRecord& record);

}  // namespace rp
