/*
 * Converts bytes to UTF-8 by table lookup. One list of code points is encoded at compile time into
 * two glyph tables, which differ in five control bytes only. Both conversions run the same loop
 * over one of the tables, and the single-glyph lookup reads the table in which no control byte
 * stays itself.
 */
#include "platform/cp437.h"

#include <array>
#include <cstring>

namespace rp {
namespace {

// The code point of each byte's glyph.
constexpr char16_t kCodePoints[256] = {
    // 00h-1Fh: the display symbols of the control bytes; 00h is a blank.
    u' ', u'☺', u'☻', u'♥', u'♦', u'♣', u'♠', u'•', u'◘', u'○', u'◙', u'♂', u'♀', u'♪', u'♫', u'☼',
    u'►', u'◄', u'↕', u'‼', u'¶', u'§', u'▬', u'↨', u'↑', u'↓', u'→', u'←', u'∟', u'↔', u'▲', u'▼',
    // 20h-7Fh: ASCII, and ⌂ for 7Fh.
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\', u']', u'^', u'_',
    u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~', u'⌂',
    // 80h-FFh.
    u'Ç', u'ü', u'é', u'â', u'ä', u'à', u'å', u'ç', u'ê', u'ë', u'è', u'ï', u'î', u'ì', u'Ä', u'Å',
    u'É', u'æ', u'Æ', u'ô', u'ö', u'ò', u'û', u'ù', u'ÿ', u'Ö', u'Ü', u'¢', u'£', u'¥', u'₧', u'ƒ',
    u'á', u'í', u'ó', u'ú', u'ñ', u'Ñ', u'ª', u'º', u'¿', u'⌐', u'¬', u'½', u'¼', u'¡', u'«', u'»',
    u'░', u'▒', u'▓', u'│', u'┤', u'╡', u'╢', u'╖', u'╕', u'╣', u'║', u'╗', u'╝', u'╜', u'╛', u'┐',
    u'└', u'┴', u'┬', u'├', u'─', u'┼', u'╞', u'╟', u'╚', u'╔', u'╩', u'╦', u'╠', u'═', u'╬', u'╧',
    u'╨', u'╤', u'╥', u'╙', u'╘', u'╒', u'╓', u'╫', u'╪', u'┘', u'┌', u'█', u'▄', u'▌', u'▐', u'▀',
    u'α', u'ß', u'Γ', u'π', u'Σ', u'σ', u'µ', u'τ', u'Φ', u'Θ', u'Ω', u'δ', u'∞', u'φ', u'ε', u'∩',
    u'≡', u'±', u'≥', u'≤', u'⌠', u'⌡', u'÷', u'≈', u'°', u'∙', u'·', u'√', u'ⁿ', u'²', u'■', u'\u00A0',
};

// A glyph's UTF-8 bytes, always copied whole (kMaxGlyphBytes), and how many
// of them count.
struct Glyph {
  char bytes[kMaxGlyphBytes];
  uint8_t size;
};
using GlyphTable = std::array<Glyph, 256>;

// Picks the length by the code point's size: ü (U+00FC) becomes C3 BC, and ☺ (U+263A) becomes E2
// 98 BA. Surrogates have no case here, so an entry of the list must be a single UTF-16 unit.
constexpr Glyph encode(char16_t c) {
  // Zeroes the bytes a short glyph leaves unused, since convert() copies them too.
  Glyph g{};
  if (c < 0x80) {
    g.bytes[0] = static_cast<char>(c);
    g.size = 1;
  } else if (c < 0x800) {
    g.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    g.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    g.size = 2;
  } else {
    g.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    g.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    g.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    g.size = 3;
  }
  return g;
}

constexpr GlyphTable makeTable(bool keepControls) {
  GlyphTable table{};
  for (int b = 0; b < 256; ++b) table[b] = encode(kCodePoints[b]);
  if (keepControls) {
    // These five are below 80h and so encode to the byte itself; 1Bh is not among them and still
    // becomes ←.
    for (int b : {0x07, 0x08, 0x09, 0x0A, 0x0D}) table[b] = encode(static_cast<char16_t>(b));
  }
  return table;
}

constexpr GlyphTable kGlyphs = makeTable(false);
constexpr GlyphTable kConsoleGlyphs = makeTable(true);

char* convert(const GlyphTable& table, std::string_view bytes, char* out) {
  for (char c : bytes) {
    // char may be signed; without the cast, 84h could become a negative index.
    const Glyph& g = table[static_cast<uint8_t>(c)];
    // The fixed size spares a branch on the length. The next glyph overwrites the surplus, but the
    // last one may write up to two bytes past the returned end, which is why out needs three bytes
    // for each input byte, even for plain ASCII.
    std::memcpy(out, g.bytes, kMaxGlyphBytes);
    out += g.size;
  }
  return out;
}

}  // namespace

// The view points into the static table, so it stays valid, but no NUL is promised after it: a
// three-byte glyph fills its array.
std::string_view cp437Glyph(uint8_t byte) {
  const Glyph& g = kGlyphs[byte];
  return std::string_view(g.bytes, g.size);
}

char* cp437ToUtf8(std::string_view bytes, char* out) { return convert(kGlyphs, bytes, out); }

char* cp437ToUtf8KeepingControls(std::string_view bytes, char* out) {
  return convert(kConsoleGlyphs, bytes, out);
}

}  // namespace rp
