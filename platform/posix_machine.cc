// Placeholder until this piece is written.
#include "platform/posix_machine.h"
#include <cstdlib>

namespace rp {
Platform posixMachine(int, char**) { std::abort(); }
Files& posixFiles() { std::abort(); }
Printer& posixPrinter() { std::abort(); }
Status posixExecute(std::string_view, std::string_view, int*) { std::abort(); }
}  // namespace rp
