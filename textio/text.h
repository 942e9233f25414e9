// Texts: building them in the text store, and trimming them.
//
// A Text is a byte string of 0 to 32,767 bytes. Its bytes live in the text
// store (textio/text_store.h) or in static storage for the program's
// literals. Bytes pass through unchanged.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "textio/text_store.h"

namespace rp {

using Text = std::string_view;

constexpr size_t kTextMaxLength = 32767;

struct TextIo;

// Builds one text at the top of the store, in pieces. Only one text is built
// at a time.
struct TextBuilder {
  char* start = nullptr;
  size_t length = 0;
  size_t limit = 0;  // the most bytes it may hold: a Text's length, or the store's room
};

// Raises the error of a text that cannot take n more bytes: 5 when it would
// grow beyond 32,767 bytes, else 14, the store having no room for them.
[[noreturn]] void raiseTextFull(TextIo& p, const TextBuilder& text, size_t n);

// Begins a text at the top of the store.
inline TextBuilder beginText(TextStore& store) {
  size_t room = store.room();
  return TextBuilder{store.top(), 0, room < kTextMaxLength ? room : kTextMaxLength};
}
TextBuilder beginText(TextIo& p);

// Appends n bytes. Raises error 5 when the text would grow beyond 32,767
// bytes and error 14 when the store has no room for them.
inline void appendToText(TextIo& p, TextBuilder& text, const char* bytes, size_t n) {
  if (n > text.limit - text.length) raiseTextFull(p, text, n);
  if (n == 0) return;  // an empty Text may have no bytes at all
  std::memcpy(text.start + text.length, bytes, n);
  text.length += n;
}

// Ends the text and returns it; its bytes stay in the store.
inline Text finishText(TextStore& store, TextBuilder& text) {
  store.advance(text.length);
  Text result(text.start, text.length);
  text = TextBuilder{};
  return result;
}
Text finishText(TextIo& p, TextBuilder& text);

// A copy of text without its trailing blanks (20h only); no room is taken.
Text withoutTrailingBlanks(Text text);
// A copy of text without blanks at both ends.
Text withoutBlanks(Text text);

}  // namespace rp
