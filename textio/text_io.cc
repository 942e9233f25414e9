#include "textio/text_io.h"

#include "textio/file_output.h"

namespace rp {
namespace {

// The end's hook. The process it is called with is the TextIo that set it.
void closeFilesAtTheEnd(Process& p) { closeAllFiles(static_cast<TextIo&>(p)); }

}  // namespace

TextIo::TextIo(const Machine& m) : Process(m) { closeFiles = closeFilesAtTheEnd; }

}  // namespace rp
