// Text I/O over the in-memory machine, for the unit tests of text I/O and
// the layers above it.
#pragma once

#include "system/fake_process.h"
#include "textio/text_io.h"

namespace rp {

// Makes text I/O what a new TextIo is, but for the text store's memory.
inline void resetState(TextIo& t) {
  resetState(static_cast<Process&>(t));
  t.texts.release(0);
  t.files = FileTable();
  t.screen = ScreenState();
  t.outputFile = 0;
}

using FakeTextIo = FakeOf<TextIo>;

}  // namespace rp
