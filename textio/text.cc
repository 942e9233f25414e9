/*
 * Gives the text builder's calls a TextIo form, and trims blanks by narrowing the view, so a
 * trimmed text shares its source's bytes.
 */
#include "textio/text.h"

#include "system/fatal.h"
#include "system/fatal_code.h"
#include "textio/text_io.h"

namespace rp {

TextBuilder beginText(TextIo& p) { return beginText(p.texts); }

void raiseTextFull(TextIo& p, const TextBuilder& text, size_t n) {
  // The length limit is tested first: 32,000 + 768 bytes raise 5 even when the store is full too.
  raiseFatal(p, text.length + n > kTextMaxLength ? error::kIllegalFunctionCall : error::kOutOfStringSpace);
}

Text finishText(TextIo& p, TextBuilder& text) { return finishText(p.texts, text); }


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
