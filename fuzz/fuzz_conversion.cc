// The conversion on arbitrary bytes as RULEPORT.FIL, on the in-memory
// machine: open file 1, read the first line, writeFirstLineFile,
// startRuleTable, then readRuleRecord and writeRuleRow while atEndOfFile is
// false, as the driver does. The outcome is held against
// fuzz/reference_conversion.h, and RULEPORT.CSV is read back with the
// reader of fuzz/csv_reader.h.
//
// Properties:
// - the run ends normally, with the stop (9006h), or with error 62, 5 or 14,
//   and (but for 14, which depends on the store) where and as the reference
//   says, with the fields the reference reads;
// - RULEPORT.OUT is the first line and CR LF; neither output file exists
//   when the first line could not be read;
// - RULEPORT.CSV is well formed with every field quoted: the header row,
//   then one row of twelve fields per completed record, each field equal to
//   what the reader delivered. Only when the run ended while writing a row
//   may the file end with an open row, whose fields are the first fields of
//   that record, each followed by ";".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/run_state.h"
#include "fuzz/check.h"
#include "fuzz/csv_reader.h"
#include "fuzz/reference_conversion.h"
#include "rules/rule_record.h"
#include "rules/rule_table.h"
#include "textio/fake_text_io.h"
#include "textio/file_opening.h"
#include "textio/file_output.h"
#include "textio/line_input.h"

namespace {

using rp::fuzz::check;
using rp::fuzz::Fields;
using rp::fuzz::kFields;
using rp::fuzz::shown;
using rp::fuzz::Where;

constexpr char kWorkingCopy[] = "C:\\WORK\\RULEPORT.FIL";
constexpr char kFirstLineFile[] = "C:\\WORK\\RULEPORT.OUT";
constexpr char kRuleTable[] = "C:\\WORK\\RULEPORT.CSV";

const Fields kHeader = {"Rule",     "Transfer", "In/outcoming", "Stop",  "Manual",    "What",
                        "Contains", "Value",    "Conjunction",  "What2", "Contains2", "Value2"};

const char* nameOf(Where where) {
  switch (where) {
    case Where::kFirstLine:
      return "first line";
    case Where::kReading:
      return "reading a record";
    case Where::kWriting:
      return "writing a row";
    case Where::kNormalEnd:
      return "normal end";
  }
  return "?";
}

Fields fieldsOf(const rp::RuleRecord& r) {
  return {std::string(r.rule),     std::string(r.transfer),  std::string(r.inOutcoming),
          std::string(r.stop),     std::string(r.manual),    std::string(r.what),
          std::string(r.contains), std::string(r.value),     std::string(r.conjunction),
          std::string(r.what2),    std::string(r.contains2), std::string(r.value2)};
}

std::string showFields(const char* name, const Fields& f, size_t n = kFields) {
  std::string text = std::string(name) + ":\n";
  for (size_t i = 0; i < n; ++i) text += "  " + shown(kHeader[i], f[i]);
  return text;
}

// One row read back against the fields it was written from.
void checkRow(const rp::fuzz::CsvRow& row, const Fields& fields, size_t n, const char* what) {
  check(row.size() == n, what, [&] { return "fields: " + std::to_string(row.size()); });
  for (size_t i = 0; i < n; ++i) {
    check(row[i].quoted, "every field of the table is quoted", [&] { return kHeader[i]; });
    check(row[i].bytes == fields[i], what, [&] {
      return std::string(kHeader[i]) + "\n" + shown("written", fields[i]) +
             shown("read back", row[i].bytes);
    });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const rp::fuzz::Conversion want = rp::fuzz::referenceConversion(file);

  // One machine for every input, made as new before each.
  static rp::FakeTextIo f;
  f.reset();
  rp::TextIo& p = f.process;
  rp::RunState run;
  f.machine.files.addFile(kWorkingCopy, file);
  run.conversion.quote = "\"";
  run.conversion.separator = ";";

  Where where = Where::kFirstLine;
  std::vector<Fields> delivered;  // every record read, the one being written included
  size_t written = 0;             // rows completed
  rp::RuleRecord& record = run.record;
  auto status = f.run([&] {
    rp::openFile(p, "I", 1, "RULEPORT.FIL");
    run.firstLine = rp::readLine(p, 1);
    run.conversion.recordMark = p.texts.mark();
    where = Where::kReading;
    rp::writeFirstLineFile(p, run.firstLine);
    rp::startRuleTable(p, run.conversion);
    while (!rp::atEndOfFile(p, 1)) {
      where = Where::kReading;
      rp::readRuleRecord(p, run.conversion, record);
      delivered.push_back(fieldsOf(record));
      where = Where::kWriting;
      rp::writeRuleRow(p, run.conversion, record);
      ++written;
    }
    where = Where::kNormalEnd;
  });
  // The end closes every file; close what is still open, as the driver's
  // last step would.
  check(!f.run([&] { rp::closeAllFiles(p); }), "closing the files succeeds");

  const int error = status ? p.end.lastError : 0;
  check(!status || error == 0x9006 || error == 62 || error == 5 || error == 14,
        "the run ends normally, with the stop or with error 62, 5 or 14",
        [&] { return "error " + std::to_string(error); });
  check(error != 0x9006 || where == Where::kReading, "the stop comes while a record is read");
  check(error != 62 || where != Where::kWriting, "error 62 comes only while reading");

  if (error != 14) {
    check(error == want.error && where == want.where, "the run ends as the working copy says", [&] {
      return "want error " + std::to_string(want.error) + " " + nameOf(want.where) + ", got " +
             std::to_string(error) + " " + nameOf(where);
    });
    check(delivered.size() == want.records.size(), "every record is read", [&] {
      return "want " + std::to_string(want.records.size()) + ", got " +
             std::to_string(delivered.size());
    });
    for (size_t r = 0; r < delivered.size(); ++r) {
      check(delivered[r] == want.records[r], "readRuleRecord gives the fields of the record", [&] {
        return "record " + std::to_string(r + 1) + "\n" + showFields("want", want.records[r]) +
               showFields("got", delivered[r]);
      });
    }
  }

  rp::FakeFiles& files = f.machine.files;
  if (where == Where::kFirstLine) {
    check(!files.exists(kFirstLineFile) && !files.exists(kRuleTable),
          "without a first line no output file is made");
    return 0;
  }
  check(files.contents(kFirstLineFile) == std::string(run.firstLine) + "\r\n",
        "RULEPORT.OUT is the first line and CR LF",
        [&] { return shown("RULEPORT.OUT", files.contents(kFirstLineFile)); });

  const rp::fuzz::CsvTable table = rp::fuzz::readCsv(files.contents(kRuleTable));
  check(table.problem.empty(), "RULEPORT.CSV is well formed", [&] { return table.problem; });
  check(!table.rows.empty(), "RULEPORT.CSV begins with the header row");
  checkRow(table.rows[0], kHeader, kFields, "the header row holds the column names");
  check(table.rows.size() - 1 == written, "one row per completed record", [&] {
    return "rows " + std::to_string(table.rows.size() - 1) + ", records " + std::to_string(written);
  });
  for (size_t r = 0; r < written; ++r) {
    checkRow(table.rows[r + 1], delivered[r], kFields, "a row holds the fields of its record");
  }
  if (where == Where::kWriting) {
    const size_t n = table.open.size();
    check(n < kFields, "an open row lacks its last field");
    checkRow(table.open, delivered.back(), n, "an open row holds the first fields of its record");
    if (error == 5) {
      check(n == want.failingField, "the row stops before the field that is too long", [&] {
        return "fields written " + std::to_string(n) + ", failing field " +
               std::to_string(want.failingField + 1);
      });
    }
  } else {
    check(table.open.empty(), "the table ends with a complete row unless a row was being written");
  }
  return 0;
}
