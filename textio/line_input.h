// Opening files under file numbers, line input and the end-of-file test.
//
// No operation returns an error: every failure raises its error number with
// raiseFatal(), which does not return.
#pragma once

#include <optional>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "system/process.h"
#include "textio/block_copy.h"
#include "textio/open_file.h"
#include "textio/text.h"

namespace rp {

// Opens name under number. mode is "I" or "O" (first byte, either case).
// The name becomes a full upper-case DOS path ("C:\DIR\NAME"). An output file
// that exists is not cut here but at its first buffer write or its close.
// Errors: 54 empty mode; 52 empty name or number outside 1..255; 55 number
// in use, or (output) the same path open; 76 no such directory; 53 (input)
// no such file or any other refusal; 70 held by another process; 75 access
// refused; 67 (output) neither opened nor created; 7 no record left;
// critical errors by their table.
void openFile(Process& p, Text mode, int number, Text name);

// The full upper-case path that openFile() makes of name.
std::string fullPath(Process& p, Text name);

// The next data byte of an input file, or none at the end of its data (the
// physical end or a Ctrl-Z). Read failures raise 70 or 75.
std::optional<unsigned char> readByte(Process& p, OpenFile& file);
// Steps the position back by one: the byte last delivered comes again.
void unreadByte(OpenFile& file);

// The next line, without its line end. Errors: 52 not open (or number out
// of range); 62 open for output; 62 no data left; 5 longer than a Text; 14
// no room in the text store.
Text readLine(Process& p, int number);

// The file open for input under number, for a caller that reads several
// lines of it: readLineFrom() of the result is readLine() of number.
// Errors as readLine() gives them before it reads.
OpenFile& inputFile(Process& p, int number);

// readLine() of file, open for input, byte group by byte group as the rules
// of readByte() give it.
Text readLineByRules(Process& p, OpenFile& file);

namespace line_bytes {
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCtrlZ = 0x1A;

// The bytes that have a rule of their own: CR, LF, NUL and Ctrl-Z.
constexpr bool isSpecial(unsigned char c) {
  return c == kCr || c == kLf || c == 0 || c == kCtrlZ;
}
#if defined(__SSE2__)
// The mask of the special bytes of a block.
inline __m128i specialsIn(__m128i v) {
  return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kCr)),
                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(kLf))),
                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(kCtrlZ))));
}
#else
constexpr int specialsIn = 0;
#endif
}  // namespace line_bytes

// readLine() of file, open for input. A line that lies in the buffer whole,
// ordinary bytes ended by CR LF, which is most lines, is copied into the
// store as it is scanned and taken at once; every other line goes by the
// rules from its start.
[[gnu::always_inline]] inline Text readLineFrom(Process& p, OpenFile& file) {
  using namespace line_bytes;
  size_t at = file.position;
  size_t left = static_cast<size_t>(file.fillCount - at);
  // The store's room (and its slack) takes all that is left of the buffer.
  if ((file.flags & kMoreData) && left <= p.texts.room()) {
    const char* bytes = file.buffer + at;
    char* to = p.texts.top();
    size_t run = copyRun(to, bytes, left, isSpecial, specialsIn);
    if (run + 2 <= left && bytes[run] == static_cast<char>(kCr) &&
        bytes[run + 1] == static_cast<char>(kLf)) {
      p.texts.advance(run);
      file.position = static_cast<uint16_t>(at + run + 2);
      return Text(to, run);
    }
  }
  return readLineByRules(p, file);
}

// True when the file has no data left. Consumes nothing. Errors: 52 not
// open; 54 open for output.
bool atEndOfFile(Process& p, int number);

}  // namespace rp
