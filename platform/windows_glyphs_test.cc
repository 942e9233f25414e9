/*
 * Compares the wide table, byte by byte, with the UTF-8 glyphs converted to UTF-16.
 */
#include "platform/windows_glyphs.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/cp437.h"

namespace rp {
namespace {

// The console's cells and the terminal's show every byte alike.
TEST(WindowsGlyphs, TheSystemsCodePageGivesTheGlyphsOfTheTerminal) {
  const wchar_t* wide = cp437WideGlyphs();
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    std::string_view utf8 = cp437Glyph(static_cast<uint8_t>(byte));
    // Room for two units: a glyph needing a surrogate pair would give 2 and fail the check for 1.
    wchar_t expected[2] = {};
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                  expected, 2),
              1);
    EXPECT_EQ(static_cast<unsigned>(wide[byte]), static_cast<unsigned>(expected[0]));
  }
}

}  // namespace
}  // namespace rp
