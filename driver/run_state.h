// The driver's state: the texts and the count that live for the whole run,
// and the one rule record that every turn of the conversion overwrites.
#pragma once

#include <cstddef>

#include "rules/rule_record.h"
#include "textio/lines_ahead.h"
#include "textio/text.h"

namespace rp {

struct RunState {
  Text versionText;      // "1.0", for the banner
  Text commandArgument;  // the filter file's path as given, for the copy command
  Text quote;            // the one byte 22h, made once; the table writer uses it
  Text separator;        // ";", made once; the table writer uses it
  Text firstLine;        // the first line of the working copy
  float ruleCount = 0.0f;
  RuleRecord record;
  // The top of the text store behind the long-lived texts above. Each record
  // gives the store back down to here, so its fields reuse the same room.
  size_t recordMark = 0;
  LinesAhead linesAhead;  // of the working copy, for the record reader
};

}  // namespace rp
