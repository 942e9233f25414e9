/*
 * Builds one 256-entry UTF-16 table on first use and returns the same pointer on every call.
 */
#include "platform/windows_glyphs.h"

#include <windows.h>

#include <cstdint>

#include "platform/cp437.h"

namespace rp {
namespace {

struct Glyphs {
  wchar_t table[256];

  Glyphs() {
    char bytes[256];
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
    // Any count but 256 sends all entries through the UTF-8 glyphs instead.
    if (MultiByteToWideChar(437, MB_USEGLYPHCHARS, bytes, 256, table, 256) != 256) {
      for (int i = 0; i < 256; ++i) {
        std::string_view glyph = cp437Glyph(static_cast<uint8_t>(i));
        MultiByteToWideChar(CP_UTF8, 0, glyph.data(), static_cast<int>(glyph.size()), &table[i], 1);
      }
    }
    // Set last, so it holds after either conversion.
    table[0] = L' ';
  }
};

}  // namespace

const wchar_t* cp437WideGlyphs() {
  static const Glyphs glyphs;
  return glyphs.table;
}

}  // namespace rp
