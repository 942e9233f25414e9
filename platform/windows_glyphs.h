// Code page 437 glyphs as the Windows console takes them: UTF-16.
#pragma once

namespace rp {

// The glyph of each of the 256 byte values, from the system's code page 437
// with MB_USEGLYPHCHARS, so that 01h-1Fh and 7Fh show as the PC's symbols
// (☺ ☻ ♥ ... ⌂) too; 00h is a blank. Made on the first call; where the
// system has no code page 437, the glyphs of cp437.h.
const wchar_t* cp437WideGlyphs();

}  // namespace rp
