// The state of text I/O: the process, and the text store, the open files,
// the screen and the output target on top of it.
//
// Every operation of text I/O and of the layers above takes a TextIo. The
// fatal end gets its one hook, closing the files, from the first open.
#pragma once

#include "platform/platform.h"
#include "system/process.h"
#include "textio/open_file.h"
#include "textio/screen_state.h"
#include "textio/text_store.h"

namespace rp {

struct TextIo : Process {
  explicit TextIo(const Machine& m) : Process(m) {}

  TextStore texts;
  FileTable files;
  ScreenState screen;
  int outputFile = 0;  // the output target: 0 for the screen, else a file number
};

// Ends the output statement: the target is the screen again. Writes nothing.
inline void endOutput(TextIo& p) { p.outputFile = 0; }

}  // namespace rp
