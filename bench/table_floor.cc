// table_floor: the least work that writes ruleport's table with ruleport's
// system calls, for the bench.
//
//   table_floor FILE          copies FILE to RULEPORT.FIL in the current
//                             directory (copy_file_range, as the interpreter
//                             copies), then writes RULEPORT.OUT and
//                             RULEPORT.CSV with the bytes ruleport writes
//   table_floor --copy FILE   the same copy and the same 512-byte reads, and
//                             the bytes written to RULEPORT.CSV as they are
//
// Every read and every write but the last of each file moves 512 bytes, one
// system call each, as ruleport's do. Everything else that ruleport does is
// left out: no keyboard, no screen, no step, no limit of a line or of the
// text store, no error of the record grammar but a plain exit. Its records
// are taken whole from a buffer that is read ahead of them, so none of them
// straddles a block. A record of plain lines (CR LF ends, no quotation
// mark) is turned into its row in one pass of 64-byte masks; any other goes
// line by line. It reads the bench's filter files: lines end in CR LF, with
// no NUL or Ctrl-Z. The bench checks its bytes against ruleport's.
//
// So its time, beside the I/O limit's, shows about what any converter with
// these system calls must cost on the machine it runs on.
#include <emmintrin.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kBlock = 512;
// The input kept ahead of the record being converted: more than any record
// of the bench's files, whose longest values run to a few thousand bytes.
constexpr size_t kAhead = 64 * 1024;
constexpr size_t kInputSize = 4 * kAhead;
// Zeros behind the input's end: whole masks may be taken past it.
constexpr size_t kSlack = 320;

// Ends the run after a failed system call.
[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "table_floor: %s: %s\n", what, std::strerror(errno));
  std::exit(1);
}

// Ends the run on input that it does not convert.
[[noreturn]] void failInput(const char* what) {
  std::fprintf(stderr, "table_floor: %s\n", what);
  std::exit(1);
}

struct Input {
  int fd = -1;
  size_t pos = 0;
  size_t end = 0;
  bool done = false;
  char bytes[kInputSize + kSlack];
};

// Reads 512-byte blocks until need bytes lie ahead of pos or the file ends.
void fill(Input& in, size_t need) {
  if (in.pos > kInputSize - kAhead - kBlock) {
    std::memmove(in.bytes, in.bytes + in.pos, in.end - in.pos);
    in.end -= in.pos;
    in.pos = 0;
  }
  const size_t before = in.end;
  while (!in.done && in.end - in.pos < need && in.end + kBlock <= kInputSize) {
    ssize_t got = read(in.fd, in.bytes + in.end, kBlock);
    if (got < 0) fail("read");
    if (got == 0) in.done = true;
    in.end += static_cast<size_t>(got);
  }
  // New data, or data moved to the front, has stale bytes behind it.
  if (in.end != before || in.pos == 0) std::memset(in.bytes + in.end, 0, kSlack);
}

struct Output {
  int fd = -1;
  size_t n = 0;
  char bytes[kInputSize * 2 + kBlock];
};

void writeAll(int fd, const char* bytes, size_t n) {
  if (n != 0 && write(fd, bytes, n) != static_cast<ssize_t>(n)) fail("write");
}

// Writes every whole block of out, one call each; the rest stays.
void writeBlocks(Output& out) {
  size_t at = 0;
  for (; out.n - at >= kBlock; at += kBlock) writeAll(out.fd, out.bytes + at, kBlock);
  std::memmove(out.bytes, out.bytes + at, out.n - at);
  out.n -= at;
}

uint64_t maskOf(__m128i bytes) {
  return static_cast<uint32_t>(_mm_movemask_epi8(bytes));
}

uint64_t word(const char* bytes) {
  uint64_t w;
  std::memcpy(&w, bytes, sizeof w);
  return w;
}

alignas(16) constexpr char kStopLine[16] = {'s', 't', 'o', 'p', ' ', ' ', ' ', ' ',
                                            ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
alignas(16) constexpr char kManualLine[16] = {'m', 'a', 'n', 'u', 'a', 'l', ' ', ' ',
                                              ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
// "stop " and "manual", with room behind them for whole blocks.
alignas(16) constexpr char kWords[80] = "stop \0manual";

// 1 when the line [s, s + n) is the word of pattern (wordLength bytes, then
// blanks), 0 when not, 2 when it is longer than 16 bytes and begins with
// the word: the line-by-line path decides.
unsigned wordLine(const char* s, size_t n, const char* pattern, size_t wordLength) {
  __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                                _mm_load_si128(reinterpret_cast<const __m128i*>(pattern)));
  const uint64_t same16 = maskOf(same);
  if (n > 16) {
    const uint64_t wordMask = (uint64_t{1} << wordLength) - 1;
    return (same16 & wordMask) == wordMask ? 2 : 0;
  }
  const uint64_t need = (uint64_t{1} << n) - 1;
  return unsigned{n >= wordLength} & unsigned{(same16 & need) == need};
}

// The row of the plain record at in (256 bytes readable) appended at out,
// and the record's length; 0 when it is not plain or not whole in 256 bytes.
size_t plainRecord(const char* in, char*& out) {
  // starts[i]: where line i begins; line i ends 2 bytes before starts[i + 1].
  uint32_t starts[48];
  starts[0] = 0;
  size_t lines = 0;
  size_t badAt = 256;
  uint64_t crBefore = 0;
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), quote = _mm_set1_epi8('"'),
                top = _mm_set1_epi8(0x1A);
  for (uint32_t window = 0; window < 256; window += 64) {
    uint64_t crs = 0, lfs = 0, lows = 0, quotes = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + window + 16 * i));
      crs |= maskOf(_mm_cmpeq_epi8(v, cr)) << (16 * i);
      lfs |= maskOf(_mm_cmpeq_epi8(v, lf)) << (16 * i);
      quotes |= maskOf(_mm_cmpeq_epi8(v, quote)) << (16 * i);
      lows |= maskOf(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v)) << (16 * i);
    }
    // Anything but a CR LF pair below 1Bh, and any quotation mark.
    uint64_t bad = (lows & ~(crs | lfs)) | quotes | (lfs ^ ((crs << 1) | crBefore));
    crBefore = crs >> 63;
    if (bad) {
      badAt = window + static_cast<size_t>(__builtin_ctzll(bad));
      crs &= (uint64_t{1} << (badAt - window)) - 1;
    }
    const size_t count = static_cast<size_t>(__builtin_popcountll(crs));
    uint64_t m = crs;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
      starts[lines + i + 1] = window + static_cast<uint32_t>(__builtin_ctzll(m | (uint64_t{1} << 63))) + 2;
      m &= m - 1;
    }
    for (size_t i = 8; i < count; ++i) {
      starts[lines + i + 1] = window + static_cast<uint32_t>(__builtin_ctzll(m)) + 2;
      m &= m - 1;
    }
    lines += count;
    if (bad) break;
    if (lines >= 12) {
      // A CR as the window's last byte has its LF unseen.
      if (crBefore) badAt = window + 64;
      break;
    }
  }
  if (lines < 9) return 0;
  auto length = [&starts](size_t i) -> size_t { return starts[i + 1] - 2 - starts[i]; };
  if (length(0) < 5 || std::memcmp(in, "rule ", 5) != 0) return 0;
  // Each test is a 0 or a 1, so that none decides a branch.
  const size_t transfer = size_t{length(1) >= 9} & size_t{word(in + starts[1]) == word("transfer")} &
                          size_t{in[starts[1] + 8] == ' '};
  size_t line = 1 + transfer;
  const unsigned stop = wordLine(in + starts[line], length(line), kStopLine, 4);
  line += stop;
  const size_t inOutcoming = line++;
  const unsigned manual = wordLine(in + starts[line], length(line), kManualLine, 6);
  line += manual;
  const size_t what = line;
  if (((stop | manual) & 2) || what + 6 >= lines) return 0;
  const size_t size = starts[what + 7];
  if (size > badAt) return 0;

  const char* from[12] = {in + 5, transfer ? in + starts[1] + 9 : kWords,
                          in + starts[inOutcoming], kWords, kWords + 6};
  size_t n[12] = {length(0) - 5, transfer ? length(1) - 9 : 0, length(inOutcoming),
                  stop ? 5u : 0u, manual ? 6u : 0u};
  for (size_t j = 0; j < 7; ++j) {
    from[5 + j] = in + starts[what + j];
    n[5 + j] = length(what + j);
  }
  char* o = out;
#pragma GCC unroll 12
  for (size_t j = 0; j < 12; ++j) {
    *o = '"';
    for (size_t i = 0; i < (n[j] > 32 ? n[j] : 32); i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 1 + i),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[j] + i)));
    }
    o[n[j] + 1] = '"';
    o[n[j] + 2] = ';';
    o += n[j] + 3;
  }
  o[-1] = '\r';
  *o++ = '\n';
  out = o;
  return size;
}

// The row of any record at in[0, available) appended at out, line by line,
// and the record's length; 0 when it does not end in the bytes available.
size_t recordByLines(const char* in, size_t available, char*& out) {
  size_t pos = 0;
  auto next = [&](const char*& line, size_t& n) {
    const void* end = memmem(in + pos, available - pos, "\r\n", 2);
    if (end == nullptr) return false;
    line = in + pos;
    n = static_cast<size_t>(static_cast<const char*>(end) - line);
    pos += n + 2;
    return true;
  };
  auto isWord = [](const char* line, size_t n, const char* w, size_t wn) {
    if (n < wn || std::memcmp(line, w, wn) != 0) return false;
    for (size_t i = wn; i < n; ++i) {
      if (line[i] != ' ') return false;
    }
    return true;
  };
  const char* f[12] = {};
  size_t n[12] = {};
  const char* line;
  size_t length;
  if (!next(line, length)) return 0;
  if (length < 5 || std::memcmp(line, "rule ", 5) != 0) failInput("a record without its rule line");
  f[0] = line + 5;
  n[0] = length - 5;
  if (!next(line, length)) return 0;
  if (length >= 9 && std::memcmp(line, "transfer ", 9) == 0) {
    f[1] = line + 9;
    n[1] = length - 9;
    if (!next(line, length)) return 0;
  }
  if (isWord(line, length, "stop", 4)) {
    f[3] = kWords;
    n[3] = 5;
    if (!next(line, length)) return 0;
  }
  f[2] = line;
  n[2] = length;
  if (!next(line, length)) return 0;
  if (isWord(line, length, "manual", 6)) {
    f[4] = kWords + 6;
    n[4] = 6;
    if (!next(line, length)) return 0;
  }
  f[5] = line;
  n[5] = length;
  for (size_t j = 6; j < 12; ++j) {
    if (!next(f[j], n[j])) return 0;
  }
  char* o = out;
  for (size_t j = 0; j < 12; ++j) {
    *o++ = '"';
    for (size_t i = 0; i < n[j]; ++i) {
      if (f[j][i] == '"') *o++ = '"';
      *o++ = f[j][i];
    }
    *o++ = '"';
    *o++ = j == 11 ? '\r' : ';';
  }
  *o++ = '\n';
  out = o;
  return pos;
}

// The interpreter's copy: in the kernel, in large steps.
void copyFile(const char* from, const char* to) {
  int source = open(from, O_RDONLY | O_CLOEXEC);
  if (source < 0) fail(from);
  int target = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (target < 0) fail(to);
  for (;;) {
    ssize_t moved = copy_file_range(source, nullptr, target, nullptr, size_t{1} << 30, 0);
    if (moved == 0) break;
    if (moved > 0) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) fail("copy");
    static char chunk[1 << 16];
    ssize_t got;
    while ((got = read(source, chunk, sizeof chunk)) > 0) writeAll(target, chunk, static_cast<size_t>(got));
    if (got < 0) fail("copy");
    break;
  }
  close(source);
  if (close(target) != 0) fail(to);
}

int openOutput(const char* name) {
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail(name);
  return fd;
}

Input input;
Output table;

}  // namespace

int main(int argc, char** argv) {
  const bool copyOnly = argc == 3 && std::strcmp(argv[1], "--copy") == 0;
  if (argc != 2 && !copyOnly) {
    std::fprintf(stderr, "usage: table_floor [--copy] FILE\n");
    return 2;
  }
  copyFile(argv[argc - 1], "RULEPORT.FIL");
  input.fd = open("RULEPORT.FIL", O_RDONLY | O_CLOEXEC);
  if (input.fd < 0) fail("RULEPORT.FIL");
  table.fd = openOutput("RULEPORT.CSV");

  if (copyOnly) {
    for (;;) {
      fill(input, kBlock);
      if (input.pos == input.end) break;
      const size_t n = input.end - input.pos;
      std::memcpy(table.bytes + table.n, input.bytes + input.pos, n);
      table.n += n;
      input.pos = input.end;
      writeBlocks(table);
    }
  } else {
    fill(input, kAhead);
    const void* firstEnd = memmem(input.bytes, input.end, "\r\n", 2);
    if (firstEnd == nullptr) failInput("no first line");
    const size_t firstLength = static_cast<size_t>(static_cast<const char*>(firstEnd) - input.bytes) + 2;
    const int firstLineFile = openOutput("RULEPORT.OUT");
    writeAll(firstLineFile, input.bytes, firstLength);
    if (close(firstLineFile) != 0) fail("RULEPORT.OUT");
    input.pos = firstLength;

    static const char kHeader[] =
        "\"Rule\";\"Transfer\";\"In/outcoming\";\"Stop\";\"Manual\";\"What\";\"Contains\";"
        "\"Value\";\"Conjunction\";\"What2\";\"Contains2\";\"Value2\"\r\n";
    std::memcpy(table.bytes, kHeader, sizeof kHeader - 1);
    table.n = sizeof kHeader - 1;
    for (;;) {
      fill(input, kAhead);
      if (input.pos == input.end) break;
      char* out = table.bytes + table.n;
      size_t size = plainRecord(input.bytes + input.pos, out);
      if (size == 0) size = recordByLines(input.bytes + input.pos, input.end - input.pos, out);
      if (size == 0) failInput("a record that ends with the data, or is longer than the buffer");
      input.pos += size;
      table.n = static_cast<size_t>(out - table.bytes);
      if (table.n >= kBlock) writeBlocks(table);
    }
  }
  writeAll(table.fd, table.bytes, table.n);
  if (close(table.fd) != 0) fail("RULEPORT.CSV");
  close(input.fd);
  return 0;
}
