/*
 * Checks the glyph tables in three ways: chosen bytes against their known glyphs, all 256 bytes
 * for being well-formed, printable and distinct, and whole runs through both conversions. A small
 * decoder written here turns glyphs back into code points, so the table is not judged by its own
 * encoder.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rp {
namespace {

std::string glyphs(std::string_view bytes, bool keepControls = false) {
  // Room for the longest result; the returned end then gives the real length.
  std::string out(kMaxGlyphBytes * bytes.size(), '\0');
  char* end = keepControls ? cp437ToUtf8KeepingControls(bytes, out.data())
                           : cp437ToUtf8(bytes, out.data());
  out.resize(static_cast<size_t>(end - out.data()));
  return out;
}

// Decodes one UTF-8 character; -1 when it is not a well-formed one.
long codePoint(std::string_view g) {
  auto b = [&](size_t i) { return static_cast<unsigned char>(g[i]); };
  if (g.size() == 1 && b(0) < 0x80) return b(0);
  if (g.size() == 2 && (b(0) & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80) {
    long c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    // Refuses an overlong form: C0 80 would decode to 0, which belongs in one byte.
    return c >= 0x80 ? c : -1;
  }
  if (g.size() == 3 && (b(0) & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
    long c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return c >= 0x800 ? c : -1;
  }
  return -1;
}

TEST(Cp437, GlyphsOfTheGermanLettersTheControlBytesAndTheEnds) {
  struct Case {
    uint8_t byte;
    const char* glyph;
  };
  const Case cases[] = {
      {0x84, "ä"}, {0x94, "ö"}, {0x81, "ü"}, {0x8E, "Ä"}, {0x99, "Ö"}, {0x9A, "Ü"},
      {0xE1, "ß"}, {0x00, " "}, {0x01, "☺"}, {0x02, "☻"}, {0x07, "•"}, {0x0A, "◙"},
      {0x0D, "♪"}, {0x1B, "←"}, {0x1F, "▼"}, {0x20, " "}, {0x41, "A"}, {0x7E, "~"},
      {0x7F, "⌂"}, {0x80, "Ç"}, {0x9E, "₧"}, {0xB3, "│"}, {0xC9, "╔"}, {0xDB, "█"},
      {0xE6, "µ"}, {0xF9, "∙"}, {0xFA, "·"}, {0xFE, "■"}, {0xFF, "\u00A0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp437Glyph(c.byte), c.glyph) << "byte " << int{c.byte};
  }
}

// A slip in the table shows as a glyph that is not one UTF-8 character, a
// glyph that would act on the terminal, or two bytes with the same glyph.
TEST(Cp437, EveryByteHasItsOwnPrintableGlyph) {
  std::set<long> seen;
  for (int b = 0; b < 256; ++b) {
    long c = codePoint(cp437Glyph(static_cast<uint8_t>(b)));
    ASSERT_GT(c, 0) << "byte " << b;
    // 80h to 9Fh are control characters in Unicode as well, so they are refused along with 7Fh.
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "byte " << b << " is a control";
    // 00h shares the blank with 20h; leaving it out lets 20h enter the set as new.
    if (b != 0x00) {
      EXPECT_TRUE(seen.insert(c).second) << "byte " << b << " repeats a glyph";
    }
  }
}

TEST(Cp437, RunsConvertWithOrWithoutTheActingControls) {
  EXPECT_EQ(glyphs(""), "");
  // The literal is split because a hex escape takes every hex digit that follows, and "e" is one.
  EXPECT_EQ(glyphs("Gr\x81\xE1" "e"), "Grüße");
  EXPECT_EQ(glyphs("a\x07\x08\x09\x0A\x0D\x1B"), "a•◘○◙♪←");
  EXPECT_EQ(glyphs("a\x07\x08\x09\x0A\x0D\x1B", true), "a\x07\x08\x09\x0A\x0D←");
  EXPECT_EQ(glyphs("ge\x94" "ffnet\r\n", true), "geöffnet\r\n");
  // Joining the single glyphs must give the same text as one run, which shows that each glyph
  // starts right where the one before it ends.
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string expected;
  for (int b = 0; b < 256; ++b) expected += cp437Glyph(static_cast<uint8_t>(b));
  EXPECT_EQ(glyphs(all), expected);
}

}  // namespace
}  // namespace rp
