// Placeholder until this piece is written.
#include "system/start.h"
#include <cstdlib>

namespace rp {
void startRun(Process&) { std::abort(); }
}  // namespace rp
