// A byte-by-byte splitter of a working copy into lines, written apart from
// textio/ so that the fuzz targets can hold the line input against it.
//
// The rules: a Ctrl-Z (1Ah) ends the data, and nothing from it on is data. A
// carriage return ends a line, and a line feed right after it belongs to the
// line end. A line feed is data; a carriage return right after a line feed
// is data too (and a line feed after that is again a line feed). NUL bytes
// are dropped, but they are bytes: one after a carriage return is not a line
// feed, and one between a line feed and a carriage return keeps that
// carriage return from being data. A line begins wherever a byte is left,
// so the end of the data ends the last line, and bytes after the last line
// end, NULs alone included, give one more line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rp::fuzz {

struct ReferenceLine {
  std::string bytes;  // the line as read, without its line end
  std::string end;    // "\r\n", "\r", or "" where the data ends the line
};

// The data of a file: the bytes before its first Ctrl-Z.
inline std::string_view dataOf(std::string_view file) { return file.substr(0, file.find('\x1A')); }

inline std::vector<ReferenceLine> referenceLines(std::string_view file) {
  const std::string_view data = dataOf(file);
  std::vector<ReferenceLine> lines;
  size_t i = 0;
  while (i < data.size()) {
    ReferenceLine line;
    bool afterLineFeed = false;
    while (i < data.size()) {
      const char c = data[i++];
      if (c == '\r' && !afterLineFeed) {
        line.end = "\r";
        if (i < data.size() && data[i] == '\n') {
          line.end += '\n';
          ++i;
        }
        break;
      }
      afterLineFeed = c == '\n';
      if (c != '\0') line.bytes += c;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace rp::fuzz
