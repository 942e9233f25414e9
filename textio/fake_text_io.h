// Text I/O over the in-memory machine, for the unit tests of text I/O and
// the layers above it.
#pragma once

#include "system/fake_process.h"
#include "textio/text_io.h"

namespace rp {

using FakeTextIo = FakeOf<TextIo>;

}  // namespace rp
