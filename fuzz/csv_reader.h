// A reader of the rule table as a spreadsheet reads it (RFC 4180 with ";"
// between fields), written apart from rules/ so that the fuzz targets can
// read back what the table writer wrote.
//
// A row is fields separated by ";" and ended by CR LF. A field is either
// quoted (a quotation mark, any bytes with each quotation mark doubled, CR
// and LF included, and a closing quotation mark) or unquoted (bytes without
// ";", quotation mark, CR or LF). After the last complete row the file may
// hold an open row: fields each followed by ";", and no line end. Anything
// else is malformed.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace rp::fuzz {

struct CsvField {
  std::string bytes;
  bool quoted = false;
};
using CsvRow = std::vector<CsvField>;

struct CsvTable {
  std::vector<CsvRow> rows;  // the rows that end in CR LF
  CsvRow open;               // the fields of an open row at the end, if any
  std::string problem;       // empty unless malformed
};

inline CsvTable readCsv(std::string_view file) {
  CsvTable table;
  size_t at = 0;
  auto fail = [&](std::string what) {
    table.problem = std::move(what) + " at byte " + std::to_string(at);
    return table;
  };
  while (at < file.size()) {
    CsvRow row;
    for (;;) {
      if (at == file.size()) {  // the end right after a ";"
        table.open = std::move(row);
        return table;
      }
      CsvField field;
      if (file[at] == '"') {
        field.quoted = true;
        for (++at;;) {
          // The bytes up to the next quotation mark, then the mark: doubled
          // it is one of the field, else it closes the field.
          const size_t mark = file.find('"', at);
          if (mark == std::string_view::npos) {
            at = file.size();
            return fail("unclosed quotation mark");
          }
          field.bytes.append(file.substr(at, mark - at));
          at = mark + 1;
          if (at == file.size() || file[at] != '"') break;
          field.bytes += '"';
          ++at;
        }
      } else {
        const size_t end = std::min(file.find_first_of(";\"\r\n", at), file.size());
        field.bytes.append(file.substr(at, end - at));
        at = end;
      }
      row.push_back(std::move(field));
      if (at < file.size() && file[at] == ';') {
        ++at;
      } else if (file.substr(at, 2) == "\r\n") {
        at += 2;
        table.rows.push_back(std::move(row));
        break;
      } else {
        return fail("a field followed by neither \";\" nor CR LF");
      }
    }
  }
  return table;
}

}  // namespace rp::fuzz
