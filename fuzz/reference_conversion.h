// What a conversion of a working copy must give, worked out here from its
// lines (fuzz/reference_lines.h) apart from rules/: the first line, the
// records in reading order, and how and where the run ends.
//
// A record is a rule line ("rule " and the field), an optional transfer
// line ("transfer " and the field), an optional stop line ("stop" and
// blanks only, in place of the in/outcoming line), the in/outcoming line, an
// optional manual line ("manual" and blanks only, right after it) and seven
// lines by position. A record whose first line is no rule line stops the
// run; the data ending inside a record raises 62; a line longer than a
// Text raises 5 where it is read; a field whose table item (quotation
// marks, the field with its quotation marks doubled, the separator) passes
// 32,767 bytes raises 5 where its row is written.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/reference_lines.h"

namespace rp::fuzz {

constexpr size_t kFields = 12;
constexpr size_t kLongestText = 32767;
using Fields = std::array<std::string, kFields>;

enum class Where { kFirstLine, kReading, kWriting, kNormalEnd };

struct Conversion {
  std::string firstLine;
  std::vector<Fields> records;  // every record read, the one being written included
  int error = 0;                // 0 at the normal end, 0x9006 for the stop
  Where where = Where::kNormalEnd;
  size_t failingField = 0;  // kWriting: the field whose item is too long
};

// The length of a field's item in the table.
inline size_t itemLength(std::string_view field, bool last) {
  size_t quotes = 0;
  for (char c : field) quotes += c == '"';
  return 2 + field.size() + quotes + (last ? 0 : 1);
}

inline Conversion referenceConversion(std::string_view file) {
  const std::vector<ReferenceLine> lines = referenceLines(file);
  Conversion c;
  size_t next = 0;
  // The next line, or false when the run ends reading it.
  auto read = [&](std::string& line) {
    if (next == lines.size()) {
      c.error = 62;
      return false;
    }
    if (lines[next].bytes.size() > kLongestText) {
      c.error = 5;
      return false;
    }
    line = lines[next++].bytes;
    return true;
  };
  auto blanksTrimmed = [](std::string_view line) {
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return line;
  };

  c.where = Where::kFirstLine;
  if (!read(c.firstLine)) return c;
  c.where = Where::kReading;
  while (next < lines.size()) {
    Fields f;
    std::string line;
    if (!read(line)) return c;
    if (line.rfind("rule ", 0) != 0) {
      c.error = 0x9006;
      return c;
    }
    f[0] = line.substr(5);
    if (!read(line)) return c;
    if (line.rfind("transfer ", 0) == 0) {
      f[1] = line.substr(9);
      if (!read(line)) return c;
    }
    if (blanksTrimmed(line) == "stop") {
      f[3] = "stop ";
      if (!read(f[2])) return c;
    } else {
      f[2] = line;
    }
    if (!read(line)) return c;
    if (blanksTrimmed(line) == "manual") {
      f[4] = "manual";
      if (!read(f[5])) return c;
    } else {
      f[5] = line;
    }
    for (size_t i = 6; i < kFields; ++i) {
      if (!read(f[i])) return c;
    }
    c.records.push_back(f);
    for (size_t i = 0; i < kFields; ++i) {
      if (itemLength(f[i], i == kFields - 1) > kLongestText) {
        c.error = 5;
        c.where = Where::kWriting;
        c.failingField = i;
        return c;
      }
    }
  }
  c.where = Where::kNormalEnd;
  return c;
}

}  // namespace rp::fuzz
