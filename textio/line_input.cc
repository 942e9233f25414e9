// Line input and the end-of-file test over the 512-byte input buffer.
//
// readLine() goes by the rules, which scan for the next byte that has a rule
// of its own (CR, LF, NUL, Ctrl-Z) and append each run of other bytes to
// the line at once. The result is the one that the rules give taken byte by
// byte. A reader of many lines takes them with the line scanner
// (textio/line_scanner.h).
#include "textio/line_input.h"

#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
#include <emmintrin.h>
#endif

#include <cstring>

#include "system/fatal.h"
#include "system/fatal_code.h"
#include "textio/control_bytes.h"
#include "textio/critical_errors.h"
#include "textio/text_io.h"

namespace rp {
namespace {

// The bytes that have a rule of their own: CR, LF, NUL and Ctrl-Z.
#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
// The mask of them in a block.
inline __m128i specialsIn(__m128i v) {
  return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(kCr)),
                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(kLf))),
                      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_setzero_si128()),
                                   _mm_cmpeq_epi8(v, _mm_set1_epi8(kCtrlZ))));
}
#else
constexpr bool isSpecial(unsigned char c) {
  return c == kCr || c == kLf || c == kNul || c == kCtrlZ;
}
#endif

// The length of the run of ordinary bytes at the start of bytes[0, n), which
// has kBlockSlack bytes behind it.
[[gnu::always_inline]] inline size_t ordinaryRun(const char* bytes, size_t n) {
  size_t i = 0;
#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
  // Sixteen bytes at a time.
  for (; i < n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    if (int mask = _mm_movemask_epi8(specialsIn(v))) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
      return at < n ? at : n;
    }
  }
  return n;
#else
  while (i < n && !isSpecial(static_cast<unsigned char>(bytes[i]))) ++i;
  return i;
#endif
}

// The length of the run of NUL bytes at the start of bytes[0, n), which has
// kBlockSlack bytes behind it.
inline size_t nulRun(const char* bytes, size_t n) {
  size_t i = 0;
#if defined(__SSE2__) && !defined(RULEPORT_PORTABLE_SCAN)
  for (; i < n; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(
                                _mm_cmpeq_epi8(v, _mm_setzero_si128()))) & 0xFFFF;
    if (others != 0) {
      size_t at = i + static_cast<size_t>(__builtin_ctz(others));
      return at < n ? at : n;
    }
  }
  return n;
#else
  while (i < n && bytes[i] == kNul) ++i;
  return i;
#endif
}

// ordinaryRun() from the file's position to the end of its data.
[[gnu::always_inline]] inline size_t ordinaryRunAt(const OpenFile& file) {
  return ordinaryRun(file.buffer + file.position,
                     static_cast<size_t>(file.fillCount - file.position));
}

unsigned char byteAt(const OpenFile& file) {
  return static_cast<unsigned char>(file.buffer[file.position]);
}

// Reads the next block into buffer[at, ...) and gives the bytes read; a
// failure kept from a block read ahead is this read's. Read failures raise
// their errors.
size_t readBlock(TextIo& p, OpenFile& file, size_t at) {
  size_t got = 0;
  Status status;
  if (file.aheadFailure) [[unlikely]] {
    status = *file.aheadFailure;
    file.aheadFailure.reset();
  } else {
    status = p.machine.files.read(file.handle, file.buffer + at, file.bufferSize, &got);
  }
  if (!status.ok()) {
    if (status.critical) {
      raiseFatal(p, criticalErrorNumber(*status.critical, file.flags & kCharacterDevice));
    }
    bool held = status.error == dos::kSharingViolation || status.error == dos::kLockViolation;
    raiseFatal(p, held ? error::kPermissionDenied : error::kPathFileAccessError);
  }
  return got;
}

// Reads the next block into the buffer. False at the physical end, which
// clears moreData; also when a read behind a line's kept bytes found it.
bool refill(TextIo& p, OpenFile& file) {
  const size_t got = file.endRead ? 0 : readBlock(p, file, 0);
  file.endRead = false;
  if (got == 0) {
    file.flags &= static_cast<uint8_t>(~kMoreData);
    return false;
  }
  file.fillCount = static_cast<uint16_t>(got);
  file.position = 0;
  ++file.fill;
  return true;
}

// haveByte() for every case but a data byte waiting in the buffer.
bool haveByteAfterAll(TextIo& p, OpenFile& file) {
  if (!(file.flags & kMoreData)) return false;
  if (file.position == file.fillCount && !refill(p, file)) return false;
  if (byteAt(file) == kCtrlZ) {
    file.flags &= static_cast<uint8_t>(~kMoreData);
    return false;
  }
  return true;
}

// True when buffer[position] holds the next data byte, refilling the buffer
// when it is used up. False at the end of the data: the physical end, or a
// Ctrl-Z, on which position then stays. Either clears moreData.
inline bool haveByte(TextIo& p, OpenFile& file) {
  if ((file.flags & kMoreData) && file.position < file.fillCount && byteAt(file) != kCtrlZ) {
    return true;
  }
  return haveByteAfterAll(p, file);
}

OpenFile* openInput(TextIo& p, int number, FatalCode outputError) {
  OpenFile* file = number >= 1 && number <= 255 ? p.files.find(number) : nullptr;
  if (file == nullptr) raiseFatal(p, error::kBadFileNameOrNumber);
  if (file->mode != FileMode::kInput) raiseFatal(p, outputError);
  return file;
}

// Moves the data from the position on to the buffer's front and gives its
// length.
size_t keepFromPosition(OpenFile& file) {
  const size_t kept = static_cast<size_t>(file.fillCount - file.position);
  std::memmove(file.buffer, file.buffer + file.position, kept);
  file.position = 0;
  file.fillCount = static_cast<uint16_t>(kept);
  ++file.fill;
  return kept;
}

// Takes got bytes read behind kept ones; none is the physical end.
bool takeBlockBehind(OpenFile& file, size_t kept, size_t got) {
  file.endRead = got == 0;
  file.fillCount = static_cast<uint16_t>(kept + got);
  return got != 0;
}

}  // namespace

bool refillBehindLine(TextIo& p, OpenFile& file) {
  const size_t kept = keepFromPosition(file);
  return takeBlockBehind(file, kept, readBlock(p, file, kept));
}

bool readBlockAhead(TextIo& p, OpenFile& file) {
  const size_t kept = keepFromPosition(file);
  size_t got = 0;
  Status status = p.machine.files.read(file.handle, file.buffer + kept, file.bufferSize, &got);
  if (!status.ok()) {
    file.aheadFailure = status;
    return false;
  }
  return takeBlockBehind(file, kept, got);
}

// readLine() by the rules, byte group by byte group, for every line.
Text readLineByRules(TextIo& p, OpenFile& file) {
  if (!haveByte(p, file)) raiseFatal(p, error::kInputPastEnd);

  TextBuilder line = beginText(p);
  // After a stored LF, a CR or a further LF that follows directly is stored
  // as well; a CR stored so does not end the line.
  bool afterLf = false;
  for (;;) {
    if (!afterLf) {
      // The run of ordinary bytes in the buffer goes to the line at once; a
      // CR LF behind it in the same buffer ends the line then and there.
      size_t at = file.position;
      size_t end = at + ordinaryRunAt(file);
      appendToText(p, line, file.buffer + at, end - at);
      file.position = static_cast<uint16_t>(end);
      if (end + 1 < file.fillCount && file.buffer[end] == kCr && file.buffer[end + 1] == kLf) {
        file.position = static_cast<uint16_t>(end + 2);
        break;
      }
    }
    if (!haveByte(p, file)) break;
    unsigned char c = byteAt(file);
    if (afterLf) {
      afterLf = c == kLf;
      if (c == kCr || c == kLf) {
        appendToText(p, line, &file.buffer[file.position++], 1);
        continue;
      }
    }
    if (c == kCr) {
      ++file.position;
      if (haveByte(p, file) && byteAt(file) == kLf) ++file.position;
      break;
    }
    if (c == kLf) {
      appendToText(p, line, &file.buffer[file.position++], 1);
      afterLf = true;
      continue;
    }
    // A NUL is never stored: the whole run of them in the buffer is passed.
    if (c == kNul) {
      file.position = static_cast<uint16_t>(
          file.position + nulRun(file.buffer + file.position,
                                 static_cast<size_t>(file.fillCount - file.position)));
    }
  }
  return finishText(p, line);
}

OpenFile& inputFile(TextIo& p, int number) { return *openInput(p, number, error::kInputPastEnd); }

Text readLine(TextIo& p, int number) { return readLineByRules(p, inputFile(p, number)); }

bool atEndOfFile(TextIo& p, int number) {
  OpenFile& file = *openInput(p, number, error::kBadFileMode);
  return !haveByte(p, file);
}

}  // namespace rp
