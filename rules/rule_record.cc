// Placeholder until this piece is written.
#include "rules/rule_record.h"
#include <cstdlib>

namespace rp {
void readRuleRecord(Process&, RuleRecord&) { std::abort(); }
}  // namespace rp
