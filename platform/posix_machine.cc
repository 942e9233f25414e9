// Placeholder until this piece is written.
#include "platform/posix_machine.h"
#include <cstdlib>

namespace rp {
Platform posixMachine(int, char**) { std::abort(); }
}  // namespace rp
