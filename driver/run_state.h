// The driver's state: the texts and the count that live for the whole run,
// the one rule record that every turn of the conversion overwrites, and
// what the record reader and the table writer keep between records.
#pragma once

#include "rules/conversion.h"
#include "rules/rule_fields.h"
#include "textio/text.h"

namespace rp {

struct RunState {
  Text versionText;      // "1.0", for the banner
  Text commandArgument;  // the filter file's path as given, for the copy command
  Text firstLine;        // the first line of the working copy
  float ruleCount = 0.0f;
  RuleRecord record;
  Conversion conversion;
};

}  // namespace rp
