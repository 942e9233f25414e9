#include "shell/command_parser.h"

#include <cstddef>

namespace rp::shell {
namespace {

constexpr char kQuote = '"';

bool isSeparator(char c) { return c == ' ' || c == '\t'; }

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

ParsedLine parseCommandLine(std::string_view line) {
  ParsedLine parsed;
  size_t i = 0;
  const size_t n = line.size();
  auto skipSeparators = [&] {
    while (i < n && isSeparator(line[i])) ++i;
  };

  skipSeparators();
  const size_t wordStart = i;
  while (i < n && !isSeparator(line[i])) ++i;
  parsed.word = line.substr(wordStart, i - wordStart);

  for (skipSeparators(); i < n; skipSeparators()) {
    if (line[i] == kQuote) {
      const size_t start = i + 1;
      const size_t close = line.find(kQuote, start);
      if (close == std::string_view::npos) {
        parsed.status = ParseStatus::kUnclosedQuote;
        break;
      }
      i = close + 1;
      if (i < n && !isSeparator(line[i])) {
        parsed.status = ParseStatus::kStrayQuote;
        break;
      }
      parsed.operands.push_back(line.substr(start, close - start));
    } else {
      const size_t start = i;
      while (i < n && !isSeparator(line[i]) && line[i] != kQuote) ++i;
      if (i < n && line[i] == kQuote) {
        parsed.status = ParseStatus::kStrayQuote;
        break;
      }
      parsed.operands.push_back(line.substr(start, i - start));
    }
  }
  if (parsed.status != ParseStatus::kOk) parsed.operands.clear();
  return parsed;
}

bool isCommandWord(std::string_view word, std::string_view name) {
  if (word.size() != name.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    if (lowerAscii(word[k]) != lowerAscii(name[k])) return false;
  }
  return true;
}

}  // namespace rp::shell
