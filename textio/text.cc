#include "textio/text.h"

#include <cstring>

#include "system/fatal.h"
#include "system/process.h"

namespace rp {

TextStore::TextStore(size_t capacity)
    : bytes_(new char[capacity]), capacity_(capacity) {}

TextBuilder beginText(Process& p) { return TextBuilder{p.texts.top(), 0}; }

void appendToText(Process& p, TextBuilder& text, const char* bytes, size_t n) {
  if (text.length + n > kTextMaxLength) raiseFatal(p, 5);
  if (text.length + n > p.texts.room()) raiseFatal(p, 14);
  if (n == 0) return;  // an empty Text may have no bytes at all
  std::memcpy(text.start + text.length, bytes, n);
  text.length += n;
}

Text finishText(Process& p, TextBuilder& text) {
  p.texts.advance(text.length);
  Text result(text.start, text.length);
  text = TextBuilder{};
  return result;
}

Text joinTexts(Process& p, Text a, Text b) {
  if (a.size() + b.size() > kTextMaxLength) raiseFatal(p, 5);
  TextBuilder text = beginText(p);
  appendToText(p, text, a.data(), a.size());
  appendToText(p, text, b.data(), b.size());
  return finishText(p, text);
}

Text withoutTrailingBlanks(Text text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

Text withoutBlanks(Text text) {
  text = withoutTrailingBlanks(text);
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start);
}

}  // namespace rp
