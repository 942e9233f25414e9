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
#include "textio/plain_lines.h"
#include "textio/text.h"
#include "textio/text_io.h"

namespace rp {

namespace {

constexpr int kWorkingCopy = 1;

// A prefix of up to sixteen bytes as the two words that loads of them give,
// with the masks of its bytes in each; and, for a word that may make a line
// of its own, the same of the word followed by blanks up to sixteen bytes.
struct Prefix {
  Text text;
  uint64_t word[2] = {};
  uint64_t mask[2] = {};
  uint64_t blanked[2] = {};
};

template <size_t N>
consteval Prefix prefixOf(const char (&text)[N]) {
  static_assert(N - 1 <= 16);
  Prefix prefix{Text(text, N - 1)};
  for (size_t i = 0; i < 16; ++i) {
    const uint64_t c = i < N - 1 ? static_cast<unsigned char>(text[i]) : ' ';
    if (i < N - 1) {
      prefix.word[i / 8] |= c << (8 * (i % 8));
      prefix.mask[i / 8] |= uint64_t{0xFF} << (8 * (i % 8));
    }
    prefix.blanked[i / 8] |= c << (8 * (i % 8));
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

// Whether line, which may be read a word at a time whatever its length
// (a line in the store or in a file buffer: its slack may be read), begins
// with prefix.
[[gnu::always_inline]] inline bool beginsWithInBlocks(Text line, const Prefix& prefix) {
  uint64_t differ = (loadWord(line.data()) ^ prefix.word[0]) & prefix.mask[0];
  if (prefix.mask[1] != 0) differ |= (loadWord(line.data() + 8) ^ prefix.word[1]) & prefix.mask[1];
  return (line.size() >= prefix.text.size()) & (differ == 0);
}

// Whether line begins with prefix. A line in the store, as every line read
// by the rules is, is compared a word at a time.
[[gnu::always_inline]] inline bool beginsWith(const TextIo& p, Text line, const Prefix& prefix) {
  if (!p.texts.holds(line.data())) return line.substr(0, prefix.text.size()) == prefix.text;
  return beginsWithInBlocks(line, prefix);
}

// Whether the bytes of line after word are all blanks.
inline bool blanksAfter(Text line, const Prefix& word) {
  for (size_t i = word.text.size(); i < line.size(); ++i) {
    if (line[i] != ' ') return false;
  }
  return true;
}

// The first n bytes of the sixteen at kFirstBytes + 16 - n are FFh, the
// others 0.
alignas(16) constexpr unsigned char kFirstBytes[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Whether line, which may be read a word at a time (see
// beginsWithInBlocks()), is word, "stop" or "manual", followed by nothing
// but blanks: up to sixteen bytes, one compare with the word and blanks.
// 0 or 1.
[[gnu::always_inline]] inline unsigned isWordLineInBlocks(Text line, const Prefix& word) {
  const size_t n = line.size();
  if (n > 16) [[unlikely]] return beginsWithInBlocks(line, word) && blanksAfter(line, word);
  const char* const first = reinterpret_cast<const char*>(kFirstBytes) + 16 - n;
  const uint64_t differ = ((loadWord(line.data()) ^ word.blanked[0]) & loadWord(first)) |
                          ((loadWord(line.data() + 8) ^ word.blanked[1]) & loadWord(first + 8));
  return unsigned{n >= word.text.size()} & unsigned{differ == 0};
}

// Whether line is word followed by nothing but blanks.
[[gnu::always_inline]] inline bool isWordLine(const TextIo& p, Text line, const Prefix& word) {
  if (!p.texts.holds(line.data())) return line.starts_with(word.text) && blanksAfter(line, word);
  return isWordLineInBlocks(line, word);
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

// A record whose lines are all plain lines (textio/plain_lines.h) in the
// working copy's buffer, as they lie there, and which of its optional
// lines it has (0 or 1 each).
struct PlainRecord {
  // The lines as plain pointers and lengths, which need no initializing.
  const char* data[12];
  size_t size[12];
  unsigned transfer;
  unsigned stop;
  unsigned manual;

  Text line(size_t i) const { return Text(data[i], size[i]); }
  // Takes the next plain line as line i.
  [[gnu::always_inline]] bool next(PlainLines& lines, size_t i) {
    Text line;
    if (!nextPlainLine(lines, line)) return false;
    data[i] = line.data();
    size[i] = line.size();
    return true;
  }
};

// What looking at the record in the buffer found.
enum class Look : uint8_t {
  kPlain,      // a plain record that begins with "rule "
  kOutOfData,  // lines that may run past the data
  kOther,      // anything else: the rules decide
};

// Looks at the record from lines on, as the record grammar reads it,
// without changing anything.
[[gnu::always_inline]] inline Look lookAtRecord(PlainLines lines, PlainRecord& r,
                                                PlainLines& after) {
  auto fail = [&lines] { return lines.outOfData ? Look::kOutOfData : Look::kOther; };
  if (!r.next(lines, 0)) return fail();
  if (!beginsWithInBlocks(r.line(0), kRulePrefix)) return Look::kOther;
  // Nine lines every record has; one loop, so that the scan is made once.
#pragma GCC unroll 1
  for (size_t i = 1; i < 9; ++i) {
    if (!r.next(lines, i)) return fail();
  }
  r.transfer = beginsWithInBlocks(r.line(1), kTransferPrefix);
  r.stop = isWordLineInBlocks(r.line(1 + r.transfer), kStopWord);
  r.manual = isWordLineInBlocks(r.line(2 + r.transfer + r.stop), kManualWord);
  const size_t count = 9 + r.transfer + r.stop + r.manual;
#pragma GCC unroll 1
  for (size_t i = 9; i < count; ++i) {
    if (!r.next(lines, i)) return fail();
  }
  after = lines;
  return Look::kPlain;
}

// Room in the store beyond which the lines of a record, which lie in at
// most the buffer's two blocks, decide no error of the store whether they
// are stored or not: the items of a row are at most twice as long.
constexpr size_t kRoomForLinesAsTheyLie = 8 * kFileBufferSize;

// Reads the record as its lines lie in the working copy's buffer, reading
// the next block ahead once for a record over the end of the data, and
// takes it with every step and keyboard check of the record grammar. False,
// with nothing taken, for a record that the rules must read; a block read
// ahead is then theirs.
[[gnu::always_inline]] inline bool readRecordAsItLies(TextIo& p, OpenFile& file,
                                                      LinesAhead& ahead, RuleRecord& record) {
  if (!(file.flags & kMoreData) || file.position >= file.fillCount ||
      p.texts.room() < kRoomForLinesAsTheyLie) {
    return false;
  }
  // Uninitialized: looking at the record sets what taking it uses.
  PlainRecord r;
  PlainLines after;
  Look look = lookAtRecord(plainLinesAt(file, ahead), r, after);
  if (look == Look::kOutOfData) [[unlikely]] {
    // Not past a block that holds a Ctrl-Z: its lines up to the end of the
    // data were plain.
    if (file.endRead || file.aheadFailure || (file.flags & kCharacterDevice) ||
        file.fillCount - file.position > file.bufferSize || !readBlockAhead(p, file)) {
      return false;
    }
    look = lookAtRecord(plainLinesAt(file, ahead), r, after);
  }
  if (look != Look::kPlain) return false;

  // The steps of the grammar below, from the rule line's test on.
  checkKeyboard(p, Step::kTestRuleLine);
  checkKeyboard(p, Step::kSetRule);
  checkKeyboard(p, Step::kReadTransferLine);
  checkKeyboard(p, Step::kTestTransferLine);
  checkKeyboard(p, Step::kSetTransfer);
  if (r.transfer) checkKeyboard(p, Step::kReadCandidateLine);
  checkKeyboard(p, Step::kTestStopLine);
  checkKeyboard(p, Step::kTestStopLine + 1);
  checkKeyboard(p, r.stop ? Step::kTestStopLine + 2 : Step::kTestStopLine + 3);
  checkKeyboard(p, Step::kReadManualLine);
  checkKeyboard(p, Step::kTestManualLine);
  checkKeyboard(p, Step::kTestManualLine + 1);
  checkKeyboard(p, r.manual ? Step::kTestManualLine + 2 : Step::kTestManualLine + 3);
#pragma GCC unroll kColumnCount
  for (int column = kFirstLineByPosition; column < kColumnCount; ++column) {
    checkKeyboard(p, kColumns[column].set);
  }

  const unsigned t = r.transfer;
  const unsigned s = r.stop;
  const unsigned optional = t + s + r.manual;
  // Selected without branches: the field words lie in one array, the empty
  // field at its start.
  static_assert(kStopField.data() == kNoField.data() && kManualField.data() == kNoField.data() + 6);
  constexpr size_t kTransferLength = kTransferPrefix.text.size();
  record.rule = Text(r.data[0] + kRulePrefix.text.size(), r.size[0] - kRulePrefix.text.size());
  record.transfer = Text(t ? r.data[1] + kTransferLength : kNoField.data(),
                         t ? r.size[1] - kTransferLength : 0);
  record.stop = Text(kNoField.data(), s * kStopField.size());
  record.inOutcoming = r.line(1 + t + s);
  record.manual = Text(kNoField.data() + 6 * r.manual, r.manual * kManualField.size());
#pragma GCC unroll kColumnCount
  for (int column = kFirstLineByPosition - 1; column < kColumnCount; ++column) {
    record.*kColumns[column].field = r.line(optional + static_cast<unsigned>(column) - 3);
  }
  takePlainLines(file, ahead, after);
  return true;
}

// The record by the rules, from the rule line's read on: every line
// read by the line scanner, which goes by the rules where it must. Out of
// line, so that the path of the records read where they lie stays short.
[[gnu::noinline, gnu::cold]] void readRecordByLines(TextIo& p, OpenFile& file, LinesAhead& ahead,
                                                    RuleRecord& record) {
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
  // Most records are read where they lie; the rules read the others.
  if (!readRecordAsItLies(p, file, ahead, record)) readRecordByLines(p, file, ahead, record);
  // Every field is a line in the store or in the working copy's buffer, a
  // part of one, or a field word.
  conversion.fieldsInBlocks = true;
}

}  // namespace rp
