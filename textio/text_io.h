// The state of text I/O: the process, and the text store, the open files,
// the screen and the output target on top of it.
//
// Every operation of text I/O and of the layers above takes a TextIo. It
// hands the fatal end its one hook when it is made: closing the files.
#pragma once

#include "platform/platform.h"
#include "system/process.h"
#include "textio/open_file.h"
#include "textio/screen_state.h"
#include "textio/text.h"

namespace rp {

struct TextIo : Process {
  explicit TextIo(const Machine& m);

  TextStore texts;
  FileTable files;
  ScreenState screen;
  int outputFile = 0;  // the output target: 0 for the screen, else a file number
};

}  // namespace rp
