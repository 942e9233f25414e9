// The first-line file and the rule table: every field item is one output
// statement.
#include "rules/rule_table.h"

#include <cstring>

#include "system/fatal.h"
#include "system/process.h"
#include "textio/file_output.h"
#include "textio/block_copy.h"
#include "textio/line_input.h"
#include "textio/text.h"

namespace rp {

namespace {

constexpr int kFirstLineFile = 2;
constexpr int kRuleTable = 3;
constexpr int kFields = 12;

constexpr Text kHeader[kFields] = {"Rule",  "Transfer",    "In/outcoming", "Stop",
                                   "Manual", "What",       "Contains",     "Value",
                                   "Conjunction", "What2", "Contains2",    "Value2"};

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

#if defined(__SSE2__)
inline __m128i quotesIn(__m128i v) { return _mm_cmpeq_epi8(v, _mm_set1_epi8('"')); }
#else
constexpr int quotesIn = 0;
#endif

// writeFieldItem() of a field without quotation marks whose item fits in
// what is left of the table's buffer, which is most fields: the field is
// copied there in blocks while it is searched for a quotation mark, and the
// item is counted as written only once its length is known to be allowed.
// False, with nothing written, for any other field.
bool writeFieldItemAtOnce(Process& p, OpenFile& table, Text field, bool last) {
  const Text quote = p.run.quote;
  const Text separator = p.run.separator;
  size_t n = field.size();
  // Blocks are read past the field's end: only the store has room behind its
  // texts. They are written past the item, into the buffer.
  if (quote.size() != 1 || separator.size() != 1 || table.width != 255 ||
      (n != 0 && !p.texts.holds(field.data())) ||
      n + kBlockSlack + 3 > static_cast<size_t>(table.bufferSize - table.position)) {
    return false;
  }
  char* to = table.buffer + table.position;
  if (n != 0 && copyRun(
                    to + 1, field.data(), n, n + kBlockSlack,
                    [](unsigned char c) { return c == '"'; }, quotesIn) != n) {
    return false;
  }
  size_t length = n + 2 + (last ? 0 : 1);
  if (length > kTextMaxLength) raiseFatal(p, 5);
  if (length > p.texts.room()) raiseFatal(p, 14);
  to[0] = quote[0];
  to[n + 1] = quote[0];
  if (!last) to[n + 2] = separator[0];
  beginItemToFile(p, table, kRuleTable, length);
  table.position = static_cast<uint16_t>(table.position + length);
  endItemToFile(p, table, last);
  return true;
}

// The item of a field as one output statement to the table, the last of a
// row ending the line. The item is never joined in the text store: its
// length decides errors 5 and 14 exactly as joining it would, before any of
// its bytes is written, and its pieces go straight into the table's buffer.
void writeFieldItem(Process& p, OpenFile& table, Text field, bool last) {
  if (writeFieldItemAtOnce(p, table, field, last)) return;
  const Text quote = p.run.quote;
  const Text separator = p.run.separator;
  size_t quotes = 0;
  for (const char* at = field.data(); at != nullptr; ++quotes, ++at) {
    at = static_cast<const char*>(
        std::memchr(at, '"', static_cast<size_t>(field.data() + field.size() - at)));
    if (at == nullptr) break;
  }
  size_t length = quote.size() + field.size() + quotes + quote.size() + (last ? 0 : separator.size());
  if (length > kTextMaxLength) raiseFatal(p, 5);
  if (length > p.texts.room()) raiseFatal(p, 14);

  beginItemToFile(p, table, kRuleTable, length);
  if (char* to = itemRoom(table, length)) {
    // The whole item fits in what is left of the buffer.
    itemPieces(quote, field, quotes, separator, last, [&to](Text piece) {
      if (piece.size() == 1) {
        *to = piece[0];
      } else if (!piece.empty()) {
        std::memcpy(to, piece.data(), piece.size());
      }
      to += piece.size();
    });
    table.position = static_cast<uint16_t>(table.position + length);
  } else {
    itemPieces(quote, field, quotes, separator, last,
               [&](Text piece) { putItemBytes(p, table, piece.data(), piece.size()); });
  }
  endItemToFile(p, table, last);
}

// One row: twelve output statements to file 3, the last ending the line.
// Nothing in a row closes the table but an end of the run, so the file is
// looked up once for all twelve.
void writeRow(Process& p, const Text (&fields)[kFields], Step firstStep) {
  checkKeyboard(p, firstStep);
  OpenFile& table = outputFile(p, kRuleTable);
  for (int i = 0; i < kFields; ++i) {
    if (i > 0) checkKeyboard(p, firstStep + i);
    writeFieldItem(p, table, fields[i], i == kFields - 1);
  }
}

}  // namespace

void writeFirstLineFile(Process& p, Text firstLine) {
  checkKeyboard(p, Step::kOpenFirstLineFile);
  openFile(p, "O", kFirstLineFile, "ruleport.out");
  checkKeyboard(p, Step::kWriteFirstLine);
  selectOutput(p, kFirstLineFile);
  writeTextLine(p, firstLine);
  checkKeyboard(p, Step::kCloseFirstLineFile);
  closeFile(p, kFirstLineFile);
}

void startRuleTable(Process& p) {
  checkKeyboard(p, Step::kOpenRuleTable);
  openFile(p, "O", kRuleTable, "ruleport.csv");
  writeRow(p, kHeader, Step::kWriteHeaderField);
}

void writeRuleRow(Process& p, const RuleRecord& record) {
  const Text fields[kFields] = {record.rule,    record.transfer,  record.inOutcoming,
                                record.stop,    record.manual,    record.what,
                                record.contains, record.value,    record.conjunction,
                                record.what2,   record.contains2, record.value2};
  writeRow(p, fields, Step::kWriteField);
}

}  // namespace rp
