// Placeholder until this piece is written.
#include "textio/file_output.h"
#include "system/process.h"
#include <cstdlib>

namespace rp {
void selectOutput(Process&, int) { std::abort(); }
void writeText(Process&, Text) { std::abort(); }
void writeTextLine(Process&, Text) { std::abort(); }
void endOutput(Process&) { std::abort(); }
void flushOutput(Process&, OpenFile&) { std::abort(); }
void closeFile(Process&, int) { std::abort(); }
void closeAllFiles(Process&) { std::abort(); }
}  // namespace rp
