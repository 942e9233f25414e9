// Where the line scanner stands in an input file's buffer (see
// textio/line_scanner.h).
#pragma once

#include <cstdint>

namespace rp {

struct LinesAhead {
  static constexpr uint16_t kNowhere = 0xFFFF;

  uint32_t fill = 0;           // the file's buffer fill it stands in
  uint16_t next = kNowhere;    // the offset where the next line starts
  uint16_t window = 0;  // the offset of the 64 bytes that mask describes
  // Their bytes up to 1Ah (which take in CR, LF, NUL and Ctrl-Z) from the
  // next line on, one bit per byte.
  uint64_t mask = 0;
};

}  // namespace rp
