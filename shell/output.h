// The interpreter's messages on standard output.
#pragma once

#include <string_view>

namespace rp::shell {

// Writes text (bytes in code page 437, like all of the system's texts) and
// the line end CR LF to standard output. When standard output is a terminal
// each byte of text is written as its code page 437 glyph in UTF-8, so the
// umlauts read right and no byte of a file name can act as a terminal
// control; anywhere else the bytes go out unchanged. Write errors are
// ignored: a message that cannot be shown changes nothing of the command.
void writeMessageLine(std::string_view text);

}  // namespace rp::shell
