#include "shell/cp437.h"

#include <string>

#include <gtest/gtest.h>

namespace rp::shell {
namespace {

std::string glyphs(std::string_view bytes) {
  std::string out;
  appendCp437AsUtf8(bytes, &out);
  return out;
}

TEST(Cp437AsUtf8, GlyphsAtTheEdgesOfEachRange) {
  const struct {
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {"Copy a.b ~", "Copy a.b ~"},
      {std::string(1, '\0'), " "},
      {"\x01", "☺"},
      {"\r\n", "♪◙"},
      {"\x1B", "←"},
      {"\x1F", "▼"},
      {"\x7F", "⌂"},
      {"\x80", "Ç"},
      {"Ung\x81ltig, gen\x81gend, \x84\x94\x9A\xE1", "Ungültig, genügend, äöÜß"},
      {"\xB3\xC4\xDA", "│─┌"},
      {"\xFE", "■"},
      {"\xFF", "\u00A0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(glyphs(c.bytes), c.utf8);
  }
}

}  // namespace
}  // namespace rp::shell
