// The first-line file and the rule table: every field item is one output
// statement.
#include "rules/rule_table.h"

#include <cstdint>
#include <cstring>

#include "rules/columns.h"
#include "system/fatal.h"
#include "system/fatal_code.h"
#include "system/keyboard_check.h"
#include "textio/block_copy.h"
#include "textio/file_output.h"
#include "textio/output_statement.h"
#include "textio/file_opening.h"
#include "textio/text.h"
#include "textio/text_io.h"

namespace rp {

namespace {

constexpr int kFirstLineFile = 2;
constexpr int kRuleTable = 3;

// Hands the pieces of a field's item to put, in order: quote, the field
// with each of its quotation marks doubled, quote, and the separator unless
// last.
template <typename Put>
void itemPieces(Text quote, Text field, size_t quotes, Text separator, bool last, Put put) {
  put(quote);
  for (size_t at = quotes == 0 ? Text::npos : field.find('"'); at != Text::npos;
       at = field.find('"', 1)) {
    // The quotation mark ends one piece and, doubled, begins the next.
    put(field.substr(0, at + 1));
    field.remove_prefix(at);
  }
  put(field);
  put(quote);
  if (!last) put(separator);
}

#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
inline __m128i quotesIn(__m128i v) { return _mm_cmpeq_epi8(v, _mm_set1_epi8('"')); }
#else
constexpr int quotesIn = 0;
#endif

// What the items of one row need to be written at once: the table is plain
// (a one-byte quote and separator, no line width), and the store has room
// for any item that fits in a buffer, so that errors 5 and 14 cannot arise
// for one. Writing a row takes no room in the store.
struct RowItems {
  bool atOnce = false;
  char quote = 0;
  char separator = 0;
  uintptr_t storeStart = 0;  // texts in the store have block slack behind them
  size_t storeSize = 0;
};

inline RowItems rowItems(TextIo& p, const Conversion& conversion, const OpenFile& table) {
  RowItems row;
  const Text quote = conversion.quote;
  const Text separator = conversion.separator;
  row.atOnce = quote.size() == 1 && separator.size() == 1 && table.width == 255 &&
               table.bufferSize == kFileBufferSize && p.texts.room() >= kFileBufferSize;
  if (!row.atOnce) return row;
  row.quote = quote[0];
  row.separator = separator[0];
  row.storeStart = reinterpret_cast<uintptr_t>(p.texts.begin());
  row.storeSize = p.texts.capacity();
  return row;
}

// The longest field whose item is made in one pass: made at any position
// up to the buffer's end, such an item ends within the room behind it (see
// storeSpill()), and the blocks of its copy within the slack behind that.
constexpr size_t kLongestInOnePass = kBufferSpillRoom - 4;

// The item of field, with the row's line end after the last, made at to:
// the field is copied there while it is searched for a quotation mark. Its
// length, or 0 for a field with a quotation mark, or one that cannot be read
// in whole blocks and is longer than a heading. inBlocks: every field of the
// row may be read in whole blocks; else a field up to a heading's length,
// such as each heading, is copied byte by byte wherever it lies, and a
// longer one is asked where it lies. Writes up to kBlockSlack bytes past the
// item.
// REQUIRES: field.size() <= kLongestInOnePass.
template <bool inBlocks>
[[gnu::always_inline]] inline size_t plainItem(const RowItems& row, char* to, Text field,
                                               bool last) {
  const size_t n = field.size();
  const char* from = field.data();
  if (!inBlocks && n <= kLongestHeading) {
    for (size_t i = 0; i < n; ++i) {
      if (from[i] == '"') return 0;
      to[i + 1] = from[i];
    }
  } else if (inBlocks ||
             (reinterpret_cast<uintptr_t>(from) - row.storeStart < row.storeSize)) {
    // In whole blocks, read past the field's end.
    if (copyRun(to + 1, from, n, [](unsigned char c) { return c == '"'; }, quotesIn) != n) {
      return 0;
    }
  } else {
    return 0;
  }
  to[0] = row.quote;
  to[n + 1] = row.quote;
  to[n + 2] = last ? '\r' : row.separator;
  to[n + 3] = '\n';
  return n + (last ? 4 : 3);
}

// The item of a field as one output statement to the table, the last of a
// row ending the line. The item is never joined in the text store: its
// length decides errors 5 and 14 exactly as joining it would, before any of
// its bytes is written, and its pieces go straight into the table's buffer.
[[gnu::noinline]] void writeFieldItem(TextIo& p, const Conversion& conversion, OpenFile& table,
                                      Text field, int column) {
  const bool last = column == kColumnCount - 1;
  const Text quote = conversion.quote;
  const Text separator = conversion.separator;
  size_t quotes = 0;
  for (const char* at = field.data(); at != nullptr; ++quotes, ++at) {
    at = static_cast<const char*>(
        std::memchr(at, '"', static_cast<size_t>(field.data() + field.size() - at)));
    if (at == nullptr) break;
  }
  size_t length = quote.size() + field.size() + quotes + quote.size() + (last ? 0 : separator.size());
  // The item is one Text: so the last column, without a separator, holds
  // one byte more than the others.
  if (length > kTextMaxLength) raiseFatal(p, error::kIllegalFunctionCall);
  if (length > p.texts.room()) raiseFatal(p, error::kOutOfStringSpace);

  beginItemToFile(p, table, kRuleTable, length);
  if (char* to = itemRoom(table, length)) {
    // The whole item fits in what is left of the buffer.
    itemPieces(quote, field, quotes, separator, last, [&to](Text piece) {
      copyItemBytes(to, piece.data(), piece.size());
      to += piece.size();
    });
    table.position = static_cast<uint16_t>(table.position + length);
  } else {
    itemPieces(quote, field, quotes, separator, last,
               [&](Text piece) { putItemBytes(p, table, piece.data(), piece.size()); });
  }
  endItemToFile(p, table, last);
}

// The items of a row, from the first on, each an output statement to the
// table; the caller made the keyboard check before the first. A plain item
// (see RowItems; no quotation mark, at most kLongestInOnePass bytes) is made
// in one pass straight into the table's buffer, even past its end: then the
// full buffer is written and the rest moved to the front, so the table gets
// the very writes that storing the item would give it, at the same step.
// Every other item is writeFieldItem()'s. inBlocks: see plainItem(). The
// position is kept in a register from item to item: the bytes stored into
// the buffer would otherwise make it be read back from memory before each.
// When the keyboard check before an item acts, the buffer holds the items
// before it and nothing more.
template <bool inBlocks, typename Field, typename StepOf>
[[gnu::always_inline]] inline void writeItems(TextIo& p, const Conversion& conversion,
                                              const RowItems& row, OpenFile& table, Field field,
                                              StepOf step) {
  char* const buffer = table.buffer;
  char* to = buffer + table.position;
  // Unrolled, each field's step, column and place in the row are constants.
#pragma GCC unroll kColumnCount
  for (int i = 0; i < kColumnCount; ++i) {
    const bool last = i == kColumnCount - 1;
    const Text bytes = field(i);
    if (i > 0) {
      p.step = step(i);
      if (keyRequestPending(p.watch)) [[unlikely]] {
        table.position = static_cast<uint16_t>(to - buffer);
        actOnKeyboard(p);
      }
    }
    // A row that may be read in blocks is always one with plain items.
    if ((inBlocks || row.atOnce) && bytes.size() <= kLongestInOnePass) {
      if (const size_t length = plainItem<inBlocks>(row, to, bytes, last)) {
        to += length;
        if (to > buffer + kFileBufferSize) [[unlikely]] {
          to = buffer + storeSpill(p, table, static_cast<size_t>(to - buffer));
        }
        continue;
      }
    }
    table.position = static_cast<uint16_t>(to - buffer);
    writeFieldItem(p, conversion, table, bytes, i);
    to = buffer + table.position;
  }
  table.position = static_cast<uint16_t>(to - buffer);
}

// One row: an output statement to file 3 per column, the last ending the
// line. field(i) gives the field of column i and step(i) the step of
// writing it; plain: every field may be read in whole blocks (see
// Conversion::fieldsInBlocks). Nothing in a row closes the table but an end
// of the run, so the file is looked up once for the whole row.
template <typename Field, typename StepOf>
[[gnu::always_inline]] inline void writeRow(TextIo& p, const Conversion& conversion, Field field,
                                            StepOf step, bool plain) {
  checkKeyboard(p, step(0));
  OpenFile& table = outputFile(p, kRuleTable);
  const RowItems row = rowItems(p, conversion, table);
  if (plain && row.atOnce) {
    writeItems<true>(p, conversion, row, table, field, step);
  } else {
    writeItems<false>(p, conversion, row, table, field, step);
  }
}

}  // namespace

void writeFirstLineFile(TextIo& p, Text firstLine) {
  checkKeyboard(p, Step::kOpenFirstLineFile);
  openFile(p, "O", kFirstLineFile, "ruleport.out");
  checkKeyboard(p, Step::kWriteFirstLine);
  selectOutput(p, kFirstLineFile);
  writeTextLine(p, firstLine);
  checkKeyboard(p, Step::kCloseFirstLineFile);
  closeFile(p, kFirstLineFile);
}

void startRuleTable(TextIo& p, const Conversion& conversion) {
  checkKeyboard(p, Step::kOpenRuleTable);
  openFile(p, "O", kRuleTable, "ruleport.csv");
  writeRow(p, conversion, [](int i) { return kColumns[i].heading; }, headerFieldStep, false);
}

void writeRuleRow(TextIo& p, const Conversion& conversion, const RuleRecord& record) {
  writeRow(p, conversion, [&record](int i) { return record.*kColumns[i].field; }, rowFieldStep,
           conversion.fieldsInBlocks);
}

}  // namespace rp
