#include "textio/text_io.h"

#include "textio/file_output.h"

namespace rp {
namespace {

// The end's hook. The process it is called with is the TextIo that set it.
void closeFilesAtTheEnd(Process& p) { closeAllFiles(static_cast<TextIo&>(p)); }

}  // namespace

TextIo::TextIo(const Platform& machine) : Process(machine) { closeFiles = closeFilesAtTheEnd; }

}  // namespace rp
