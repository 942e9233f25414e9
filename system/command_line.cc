// Placeholder until this piece is written.
#include "system/command_line.h"
#include <cstdlib>

namespace rp {
int runCommandLine(Process&, Text) { std::abort(); }
}  // namespace rp
