// The first-line file and the rule table: every field item is one output
// statement.
#include "rules/rule_table.h"

#include <cstdint>
#include <cstring>

#include "rules/columns.h"
#include "rules/field_words.h"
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

// The item of field, with the row's line end after the last, made at to:
// the field is copied there while it is searched for a quotation mark. Its
// length, or 0 for a field with a quotation mark, or one that cannot be read
// in whole blocks and is longer than a heading. Writes up to
// kBlockSlack bytes past the item.
[[gnu::always_inline]] inline size_t plainItem(const RowItems& row, char* to, Text field,
                                               bool last) {
  const size_t n = field.size();
  const char* from = field.data();
  const bool inBlocks =
      (reinterpret_cast<uintptr_t>(from) - row.storeStart < row.storeSize) | isFieldWord(from);
  if (inBlocks) {
    // In whole blocks, read past the field's end.
    if (copyRun(to + 1, from, n, [](unsigned char c) { return c == '"'; }, quotesIn) != n) {
      return 0;
    }
  } else {
    // A heading: short, byte by byte.
    if (n > kLongestHeading) return 0;
    for (size_t i = 0; i < n; ++i) {
      if (from[i] == '"') return 0;
      to[i + 1] = from[i];
    }
  }
  to[0] = row.quote;
  to[n + 1] = row.quote;
  to[n + 2] = last ? '\r' : row.separator;
  to[n + 3] = '\n';
  return n + (last ? 4 : 3);
}

// The longest field whose item is made aside when it does not fit in what
// is left of the buffer.
constexpr size_t kItemAside = 256;

// writeFieldItem() of a field without quotation marks, which is most: the
// item is made straight in the table's buffer when it fits in what is left
// of it, else aside and then stored. False, with nothing written, for any
// other field. at is the table's position, kept by the row between its
// items: the bytes stored into the buffer would otherwise make the position
// be read back from memory before each item.
[[gnu::always_inline]] inline bool writeItemAtOnce(TextIo& p, const RowItems& row,
                                                   OpenFile& table, size_t& at, Text field,
                                                   bool last) {
  const size_t n = field.size();
  if (n + 4 <= kFileBufferSize - at) {
    const size_t length = plainItem(row, table.buffer + at, field, last);
    at += length;
    table.position = static_cast<uint16_t>(at);
    return length != 0;
  }
  if (n > kItemAside) return false;
  char item[kItemAside + 4 + kBlockSlack];
  const size_t length = plainItem(row, item, field, last);
  if (length == 0) return false;
  p.outputFile = kRuleTable;
  storeBytes(p, table, item, length);
  p.outputFile = 0;
  at = table.position;
  return true;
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

// The items of a row whose fields can be read in whole blocks (see
// Conversion::fieldsInBlocks) in one pass, straight into the table's
// buffer, as long as they fit in what is left of it and hold no quotation
// mark: such an item needs no line end before it and no room in the store,
// and is quote, field, quote and separator, the last with the row's line
// end instead. The keyboard check before each item but the first, which the
// caller made, runs as the items are written; when it acts, the buffer
// holds the items before it and nothing more. Returns the number of items
// written, from the first on.
template <typename Field, typename StepOf>
[[gnu::always_inline]] inline int writePlainItems(TextIo& p, const RowItems& row,
                                                  OpenFile& table, Field field, StepOf step) {
  char* const buffer = table.buffer;
  char* const end = buffer + kFileBufferSize;
  char* to = buffer + table.position;
  int i = 0;
#pragma GCC unroll kColumnCount
  for (; i < kColumnCount; ++i) {
    const bool last = i == kColumnCount - 1;
    const Text bytes = field(i);
    const size_t n = bytes.size();
    if (n + (last ? 4 : 3) > static_cast<size_t>(end - to)) break;
    if (i > 0) {
      p.step = step(i);
      if (keyRequestPending(p.watch)) [[unlikely]] {
        table.position = static_cast<uint16_t>(to - buffer);
        actOnKeyboard(p);
      }
    }
    // The field is copied while it is searched for a quotation mark; the
    // blocks of the copy may reach kBlockSlack bytes behind the end.
    if (copyRun(to + 1, bytes.data(), n, [](unsigned char c) { return c == '"'; }, quotesIn) != n) {
      break;
    }
    to[0] = row.quote;
    to[n + 1] = row.quote;
    to[n + 2] = last ? '\r' : row.separator;
    to[n + 3] = '\n';
    to += n + (last ? 4 : 3);
  }
  table.position = static_cast<uint16_t>(to - buffer);
  return i;
}

// One row: an output statement to file 3 per column, the last ending the
// line. field(i) gives the field of column i and step(i) the step of
// writing it. Nothing in a row closes the table but an end of the run, so
// the file is looked up once for the whole row.
template <typename Field, typename StepOf>
[[gnu::always_inline]] inline void writeRow(TextIo& p, const Conversion& conversion, Field field,
                                            StepOf step, bool plain) {
  checkKeyboard(p, step(0));
  OpenFile& table = outputFile(p, kRuleTable);
  const RowItems row = rowItems(p, conversion, table);
  const int written = plain && row.atOnce ? writePlainItems(p, row, table, field, step) : 0;
  size_t at = table.position;
  // Unrolled, each field's step, column and place in the row are constants.
#pragma GCC unroll kColumnCount
  for (int i = 0; i < kColumnCount; ++i) {
    if (i < written) continue;
    if (i > 0) checkKeyboard(p, step(i));
    const bool last = i == kColumnCount - 1;
    if (!row.atOnce || !writeItemAtOnce(p, row, table, at, field(i), last)) {
      writeFieldItem(p, conversion, table, field(i), i);
      at = table.position;
    }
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
