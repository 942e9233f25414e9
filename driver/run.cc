// Placeholder until this piece is written.
#include "driver/run.h"
#include <cstdlib>

namespace rp {
void runProgram(Process&) { std::abort(); }
void clearScreen(Process&) { std::abort(); }
Text readCommandArgument(Process&) { std::abort(); }
std::string copyCommand(Text) { std::abort(); }
}  // namespace rp
