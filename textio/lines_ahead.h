// The lines that the line scanner found ahead in an input file's buffer
// (see textio/line_scanner.h).
#pragma once

#include <cstdint>

namespace rp {

// The lines found ahead in the buffer of one input file.
struct LinesAhead {
  // The most lines found at once: a buffer of short lines.
  static constexpr int kMost = 32;

  uint32_t fill = 0;       // the file's buffer fill they lie in
  uint16_t next = 0;       // where the next of them starts
  int found = 0;           // lines found
  int taken = 0;           // of which taken
  uint16_t crAt[kMost] = {};  // the offset in the buffer of each one's CR
};

}  // namespace rp
