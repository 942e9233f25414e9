// The fields of one filter rule record, as the reader fills them and the
// table writer writes them.
#pragma once

#include "textio/text.h"

namespace rp {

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

}  // namespace rp
