// Line input on arbitrary bytes: the file is RULEPORT.FIL on the in-memory
// machine, opened as file 1 and read while atEndOfFile says there is more,
// each line with readLine or with the line scanner's nextLine by turns that
// the data decides, then held against the splitter of
// fuzz/reference_lines.h.
//
// Properties:
// - the lines are those of the reference, byte for byte;
// - atEndOfFile is true exactly when the reference has no line left, asking
//   twice changes nothing, and a readLine at the end raises error 62;
// - a line longer than a Text (32,767 bytes) ends the run with error 5;
// - the file is read in requests of 512 bytes and never beyond the block
//   that holds its first Ctrl-Z (or one request more to find its end);
// - the reference itself: its lines joined with their line ends give back
//   the file without its NULs and without everything from the first Ctrl-Z.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "fuzz/reference_lines.h"
#include "textio/fake_text_io.h"
#include "textio/file_opening.h"
#include "textio/line_input.h"
#include "textio/line_scanner.h"
#include "textio/text_io.h"

namespace {

using rp::fuzz::check;
using rp::fuzz::shown;

constexpr char kPath[] = "C:\\WORK\\RULEPORT.FIL";
constexpr size_t kBlock = 512;

void checkReference(std::string_view file, const std::vector<rp::fuzz::ReferenceLine>& lines) {
  std::string joined;
  for (const auto& line : lines) joined += line.bytes + line.end;
  std::string expected;
  for (char c : rp::fuzz::dataOf(file)) {
    if (c != '\0') expected += c;
  }
  check(joined == expected, "the lines and their ends give back the data less its NULs",
        [&] { return shown("joined", joined) + shown("data", expected); });
}

void checkReads(const rp::FakeFiles& files, std::string_view file) {
  const size_t ctrlZ = file.find('\x1A');
  // Blocks up to and including the one with the Ctrl-Z; without one, every
  // block and one request that finds the end.
  const size_t allowed = ctrlZ != std::string_view::npos ? ctrlZ / kBlock + 1
                                                         : (file.size() + kBlock - 1) / kBlock + 1;
  size_t reads = 0;
  for (const auto& call : files.calls) {
    if (call.op != rp::FakeFiles::Op::kRead) continue;
    ++reads;
    check(call.size == kBlock, "the file is asked for blocks of 512 bytes");
  }
  check(reads <= allowed, "the file is not read past the block of its end", [&] {
    return "reads: " + std::to_string(reads) + ", allowed: " + std::to_string(allowed);
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  const auto lines = rp::fuzz::referenceLines(file);
  checkReference(file, lines);

  // One machine for every input, made as new before each.
  static rp::FakeTextIo f;
  f.reset();
  rp::TextIo& p = f.process;
  f.machine.files.addFile(kPath, file);
  check(!f.run([&] { rp::openFile(p, "I", 1, "RULEPORT.FIL"); }), "the working copy opens");

  size_t next = 0;
  bool tooLong = false;
  rp::LinesAhead ahead;
  auto status = f.run([&] {
    for (;; ++next) {
      const bool atEnd = rp::atEndOfFile(p, 1);
      check(rp::atEndOfFile(p, 1) == atEnd, "atEndOfFile consumes nothing");
      check(atEnd == (next == lines.size()), "atEndOfFile is true exactly when no line is left",
            [&] { return "line " + std::to_string(next) + " of " + std::to_string(lines.size()); });
      if (atEnd) break;
      tooLong = lines[next].bytes.size() > rp::kTextMaxLength;
      const size_t mark = p.texts.mark();
      const bool scanned = (data[next % size] & 1) != 0;
      const rp::Text line =
          scanned ? rp::nextLine(p, rp::inputFile(p, 1), ahead) : rp::readLine(p, 1);
      check(!tooLong, "a line beyond 32,767 bytes is not delivered");
      check(line == lines[next].bytes, "readLine and nextLine give the line", [&] {
        return "line " + std::to_string(next) + "\n" + shown("want", lines[next].bytes) +
               shown("got", line);
      });
      p.texts.release(mark);
    }
    rp::readLine(p, 1);
  });
  check(status.has_value(), "a readLine at the end does not return");
  if (tooLong) {
    check(p.end.lastError == 5, "a line beyond 32,767 bytes raises error 5",
          [&] { return "error " + std::to_string(p.end.lastError); });
  } else {
    check(next == lines.size(), "every line is read");
    check(p.end.lastError == 62, "a readLine at the end raises error 62",
          [&] { return "error " + std::to_string(p.end.lastError); });
  }
  checkReads(f.machine.files, file);
  return 0;
}
