// The keys in the bytes that a terminal sends.
//
// Pure: a function from the bytes read so far to the first key in them. The
// host's stand-ins for the PC's key combinations are decoded here: Ctrl+C is
// Ctrl+Break, Ctrl+S Ctrl+NumLock, Ctrl+P Ctrl+PrtSc, and a key sent with the
// Alt (Meta) prefix ESC counts as Alt held.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/platform.h"

namespace rp {

struct DecodedKey {
  KeyEvent event;  // event.bytes points into the decoded bytes
  // "ESC [ row ; column R": the terminal's answer to ESC[6n, which some
  // terminals also send for a key (Ctrl+F3 as ESC[1;5R); the reader decides.
  bool cursorReport = false;
  int row = 0, column = 0;
};

// The longest sequence that is waited for; longer ones count as one key.
constexpr size_t kMaxKeyBytes = 32;

// Decodes the first key of bytes into *key and returns its length, or 0
// when bytes is empty or holds only the start of a key and more bytes may
// follow. With atEnd (no more bytes came in time) what has come is taken as
// it is: a lone ESC is the Escape key, any other unfinished sequence one key.
//
// Single bytes: ETX (Ctrl+C) kBreak, DC3 (Ctrl+S) kNumLock, DLE (Ctrl+P)
// kPrintScreen, each with ctrl; the other control bytes but BS, TAB, CR and
// ESC kOther with ctrl; a UTF-8 sequence is one key. ESC [ ... final: ESC[2~
// kInsert, ESC[20~ kF9 (a modifier parameter, as in ESC[2;5~, gives ctrl and
// alt), ESC[r;cR a possible cursor report, anything else kOther. ESC O x is
// one key. ESC followed by any other key is that key with alt.
size_t decodeKey(std::string_view bytes, bool atEnd, DecodedKey* key);

}  // namespace rp
