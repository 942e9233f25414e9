#include "shell/cp437.h"

namespace rp::shell {
namespace {

// Glyphs of 00h-1Fh, then of 7Fh-FFh; every one lies in the Basic
// Multilingual Plane.
constexpr char16_t kLow[] =
    u" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr char16_t kHigh[] =
    u"⌂"
    u"ÇüéâäàåçêëèïîìÄÅ"
    u"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    u"áíóúñÑªº¿⌐¬½¼¡«»"
    u"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    u"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    u"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    u"αßΓπΣσµτΦΘΩδ∞φε∩"
    u"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(sizeof(kLow) / sizeof(kLow[0]) == 0x20 + 1);
static_assert(sizeof(kHigh) / sizeof(kHigh[0]) == 0x81 + 1);

void appendUtf8(char16_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

void appendCp437AsUtf8(std::string_view bytes, std::string* out) {
  for (char byte : bytes) {
    const unsigned char b = static_cast<unsigned char>(byte);
    if (b < 0x20) {
      appendUtf8(kLow[b], out);
    } else if (b < 0x7F) {
      out->push_back(byte);
    } else {
      appendUtf8(kHigh[b - 0x7F], out);
    }
  }
}

}  // namespace rp::shell
