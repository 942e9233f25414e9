// Placeholder until this piece is written.
#include "textio/screen_writer.h"
#include "system/process.h"
#include <cstdlib>

namespace rp {
void readScreenState(Process&) { std::abort(); }
void writeToScreen(Process&, Text) { std::abort(); }
void writeScreenLineEnd(Process&) { std::abort(); }
int screenColumn(const Process&) { std::abort(); }
}  // namespace rp
