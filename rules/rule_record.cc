// The record reader: nine lines by position, three optional lines by their
// content, with a keyboard check before every read, test and setting.
#include "rules/rule_record.h"

#include <cstdint>
#include <cstring>

#include "rules/columns.h"
#include "rules/field_words.h"
#include "system/fatal.h"
#include "system/keyboard_check.h"
#include "textio/output_statement.h"
#include "textio/line_input.h"
#include "textio/line_scanner.h"
#include "textio/text.h"
#include "textio/text_io.h"

namespace rp {

namespace {

constexpr int kWorkingCopy = 1;

// A prefix of up to sixteen bytes as the two words that loads of them give,
// with the masks of its bytes in each.
struct Prefix {
  Text text;
  uint64_t word[2] = {};
  uint64_t mask[2] = {};
};

template <size_t N>
consteval Prefix prefixOf(const char (&text)[N]) {
  static_assert(N - 1 <= 16);
  Prefix prefix{Text(text, N - 1)};
  for (size_t i = 0; i < N - 1; ++i) {
    prefix.word[i / 8] |= static_cast<uint64_t>(static_cast<unsigned char>(text[i]))
                          << (8 * (i % 8));
    prefix.mask[i / 8] |= uint64_t{0xFF} << (8 * (i % 8));
  }
  return prefix;
}

constexpr Prefix kRulePrefix = prefixOf("rule ");
constexpr Prefix kTransferPrefix = prefixOf("transfer ");
constexpr Prefix kStopWord = prefixOf("stop");
constexpr Prefix kManualWord = prefixOf("manual");

inline uint64_t loadWord(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether line begins with prefix. A line in the store, as every line read
// is, is compared a word at a time whatever its length: its slack may be
// read.
[[gnu::always_inline]] inline bool beginsWith(const TextIo& p, Text line, const Prefix& prefix) {
  if (!p.texts.holds(line.data())) return line.substr(0, prefix.text.size()) == prefix.text;
  uint64_t differ = (loadWord(line.data()) ^ prefix.word[0]) & prefix.mask[0];
  if (prefix.mask[1] != 0) differ |= (loadWord(line.data() + 8) ^ prefix.word[1]) & prefix.mask[1];
  return (line.size() >= prefix.text.size()) & (differ == 0);
}

// "stop" or "manual" followed by nothing but blanks.
[[gnu::always_inline]] inline bool isWordLine(const TextIo& p, Text line, const Prefix& word) {
  if (!beginsWith(p, line, word)) return false;
  for (size_t i = word.text.size(); i < line.size(); ++i) {
    if (line[i] != ' ') return false;
  }
  return true;
}

[[gnu::always_inline]] inline Text readAfterCheck(TextIo& p, OpenFile& file, LinesAhead& ahead,
                                                  Step step) {
  checkKeyboard(p, step);
  // Nothing but this reader reads the working copy within a record.
  return nextLine(p, file, ahead, ReadSince::kNothingElse);
}

// A line that may be a word of its own, "stop" or "manual": when line is
// the word (and blanks), field is wordField and next is read from the line
// after; otherwise field is empty and line is next. The steps, from
// firstStep on: the test, the setting of field, then the read of next or,
// without the word, its setting.
[[gnu::always_inline]] inline void takeWordLine(TextIo& p, OpenFile& file, LinesAhead& ahead,
                                                Text line, const Prefix& word, Text wordField,
                                                Step firstStep, Text& field, Text& next) {
  checkKeyboard(p, firstStep);
  if (isWordLine(p, line, word)) {
    checkKeyboard(p, firstStep + 1);
    field = wordField;
    next = readAfterCheck(p, file, ahead, firstStep + 2);
  } else {
    checkKeyboard(p, firstStep + 1);
    field = kNoField;
    checkKeyboard(p, firstStep + 3);
    next = line;
  }
}

}  // namespace

void readRuleRecord(TextIo& p, Conversion& conversion, RuleRecord& record) {
  // The fields of the record before live above the mark: their room is
  // reused for this one.
  p.texts.release(conversion.recordMark);
  LinesAhead& ahead = conversion.linesAhead;

  checkKeyboard(p, Step::kReadRuleLine);
  // Nothing in a record closes the working copy: it is looked up once.
  OpenFile& file = inputFile(p, kWorkingCopy);
  Text line = nextLine(p, file, ahead);
  checkKeyboard(p, Step::kTestRuleLine);
  if (!beginsWith(p, line, kRulePrefix)) {
    checkKeyboard(p, Step::kWriteRuleWrong);
    writeTextLine(p, "Rule wrong");
    checkKeyboard(p, Step::kStopAfterRuleWrong);
    stopRun(p);
  }
  checkKeyboard(p, Step::kSetRule);
  record.rule = line.substr(kRulePrefix.text.size());

  line = readAfterCheck(p, file, ahead, Step::kReadTransferLine);
  checkKeyboard(p, Step::kTestTransferLine);
  if (beginsWith(p, line, kTransferPrefix)) {
    checkKeyboard(p, Step::kSetTransfer);
    record.transfer = line.substr(kTransferPrefix.text.size());
    line = readAfterCheck(p, file, ahead, Step::kReadCandidateLine);
  } else {
    checkKeyboard(p, Step::kSetTransfer);
    record.transfer = kNoField;
  }

  takeWordLine(p, file, ahead, line, kStopWord, kStopField, Step::kTestStopLine, record.stop,
               record.inOutcoming);

  line = readAfterCheck(p, file, ahead, Step::kReadManualLine);
  takeWordLine(p, file, ahead, line, kManualWord, kManualField, Step::kTestManualLine, record.manual,
               record.what);

  // Unrolled, each column's field and step are constants.
#pragma GCC unroll kColumnCount
  for (int column = kFirstLineByPosition; column < kColumnCount; ++column) {
    record.*kColumns[column].field = readAfterCheck(p, file, ahead, kColumns[column].set);
  }
  // Every field is a line read into the store, a part of one, or a field
  // word.
  conversion.fieldsInBlocks = true;
}

}  // namespace rp
