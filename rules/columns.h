// The rule table's columns, in table order. The header row, the row
// writer, the limit of a field (the last column's item has no separator)
// and the steps that set and write each field follow from this one table.
#pragma once

#include <cstddef>
#include <iterator>

#include "rules/rule_fields.h"
#include "system/steps.h"
#include "textio/text.h"

namespace rp {

struct Column {
  Text heading;             // the column's name in the header row
  Text RuleRecord::*field;  // the record's field that a data row holds there
  Step set;                 // the record reader's step that sets the field
};

inline constexpr Column kColumns[] = {
    {"Rule", &RuleRecord::rule, Step::kSetRule},
    {"Transfer", &RuleRecord::transfer, Step::kSetTransfer},
    {"In/outcoming", &RuleRecord::inOutcoming, Step::kSetInOutcoming},
    {"Stop", &RuleRecord::stop, Step::kSetStop},
    {"Manual", &RuleRecord::manual, Step::kSetManual},
    {"What", &RuleRecord::what, Step::kSetWhat},
    {"Contains", &RuleRecord::contains, Step::kReadContains},
    {"Value", &RuleRecord::value, Step::kReadValue},
    {"Conjunction", &RuleRecord::conjunction, Step::kReadConjunction},
    {"What2", &RuleRecord::what2, Step::kReadWhat2},
    {"Contains2", &RuleRecord::contains2, Step::kReadContains2},
    {"Value2", &RuleRecord::value2, Step::kReadValue2},
};

inline constexpr int kColumnCount = static_cast<int>(std::size(kColumns));

// The first column whose field the reader takes by position alone, each
// from the line after the one before: the columns from here to the last.
inline constexpr int kFirstLineByPosition = 6;

// The writer's steps: one per column, for the header row and for a data row.
constexpr Step headerFieldStep(int column) { return Step::kWriteHeaderField + column; }
constexpr Step rowFieldStep(int column) { return Step::kWriteField + column; }

// The longest heading.
inline constexpr size_t kLongestHeading = [] {
  size_t longest = 0;
  for (const Column& column : kColumns) {
    if (column.heading.size() > longest) longest = column.heading.size();
  }
  return longest;
}();

// Each range of the writer's steps ends before the next group of steps.
static_assert(static_cast<int>(headerFieldStep(kColumnCount - 1)) <
              static_cast<int>(Step::kReadRuleLine));
static_assert(static_cast<int>(rowFieldStep(kColumnCount - 1)) < 0x100);

}  // namespace rp
