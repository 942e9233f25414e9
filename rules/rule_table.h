// The first-line file RULEPORT.OUT and the rule table RULEPORT.CSV.
#pragma once

#include "rules/conversion.h"
#include "rules/rule_fields.h"
#include "textio/text.h"

namespace rp {

struct TextIo;

// Writes firstLine and CR LF to ruleport.out (file 2) and closes it.
void writeFirstLineFile(TextIo& p, Text firstLine);
// Opens ruleport.csv as file 3 and writes the header row.
void startRuleTable(TextIo& p, const Conversion& conversion);
// Writes the record as one row of file 3: twelve fields, each enclosed in
// conversion.quote with its quotation marks doubled, separated by
// conversion.separator, CR LF.
void writeRuleRow(TextIo& p, const Conversion& conversion, const RuleRecord& record);

}  // namespace rp
