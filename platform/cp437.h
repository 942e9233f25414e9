// Code page 437: the PC's glyph for each of the 256 byte values, in UTF-8.
//
// The display and the console show bytes the way the PC shows them; the
// files never see this conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rp {

// The longest UTF-8 form of a glyph.
constexpr size_t kMaxGlyphBytes = 3;

// The UTF-8 form of the glyph of byte: 01h-1Fh as the PC's display symbols
// (☺ ☻ ♥ ... ▲ ▼), 7Fh as ⌂, 00h as a blank.
std::string_view cp437Glyph(uint8_t byte);

// Writes the glyph of each byte of bytes to out; returns the end of what was
// written. No byte acts as a terminal control.
// REQUIRES: out has room for kMaxGlyphBytes * bytes.size() bytes.
char* cp437ToUtf8(std::string_view bytes, char* out);

// As cp437ToUtf8, except that BEL, BS, TAB, LF and CR stay themselves: on the
// PC's console output they act rather than show.
char* cp437ToUtf8KeepingControls(std::string_view bytes, char* out);

}  // namespace rp
