// Placeholder until the interpreter is written.
#include "shell/interpreter.h"

namespace rp::shell {

int runCommand(std::string_view) { return 1; }

}  // namespace rp::shell
