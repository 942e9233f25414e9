// Placeholder until this piece is written.
#include "textio/line_input.h"
#include "system/process.h"
#include <cstdlib>

namespace rp {
void openFile(Process&, Text, int, Text) { std::abort(); }
std::string fullPath(Process&, Text) { std::abort(); }
std::optional<unsigned char> readByte(Process&, OpenFile&) { std::abort(); }
void unreadByte(OpenFile&) { std::abort(); }
Text readLine(Process&, int) { std::abort(); }
bool atEndOfFile(Process&, int) { std::abort(); }
}  // namespace rp
