// The first-line file RULEPORT.OUT and the rule table RULEPORT.CSV.
#pragma once

#include "rules/rule_record.h"
#include "textio/text.h"

namespace rp {

struct Process;

// Writes firstLine and CR LF to ruleport.out (file 2) and closes it.
void writeFirstLineFile(Process& p, Text firstLine);
// Opens ruleport.csv as file 3 and writes the header row.
void startRuleTable(Process& p);
// Writes the record as one row of file 3: twelve quoted fields separated by
// semicolons, quotation marks inside a field doubled, CR LF.
void writeRuleRow(Process& p, const RuleRecord& record);

}  // namespace rp
