// Placeholder until this piece is written.
#include "textio/critical_errors.h"
#include <cstdlib>

namespace rp {
uint8_t criticalErrorNumber(CriticalError, bool) { std::abort(); }
}  // namespace rp
