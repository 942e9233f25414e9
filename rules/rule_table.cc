// Placeholder until this piece is written.
#include "rules/rule_table.h"
#include <cstdlib>

namespace rp {
void writeFirstLineFile(Process&, Text) { std::abort(); }
void startRuleTable(Process&) { std::abort(); }
void writeRuleRow(Process&, const RuleRecord&) { std::abort(); }
}  // namespace rp
