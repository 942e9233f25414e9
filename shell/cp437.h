// Code page 437 bytes shown as their glyphs in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace rp::shell {

// Appends to out each byte of bytes as the UTF-8 form of its code page 437
// glyph: 20h-7Eh as themselves, the control bytes 01h-1Fh and 7Fh as the
// PC's symbols (so no byte can act as a terminal control), 00h as a blank.
void appendCp437AsUtf8(std::string_view bytes, std::string* out);

}  // namespace rp::shell
