// Line input and the end-of-file test over the 512-byte input buffer.
//
// readLine() works on the buffer directly: it scans for the next byte that
// has a rule of its own (CR, LF, NUL, Ctrl-Z) and appends each run of other
// bytes to the line at once. The result is the one that the byte-by-byte
// rules of readByte() give.
#include "textio/line_input.h"

#include "system/fatal.h"
#include "system/process.h"
#include "textio/critical_errors.h"

namespace rp {
namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kNul = 0x00;
constexpr unsigned char kCtrlZ = 0x1A;

// The bytes at which a run of ordinary line bytes stops.
struct SpecialBytes {
  bool is[256] = {};
  constexpr SpecialBytes() { is[kCr] = is[kLf] = is[kNul] = is[kCtrlZ] = true; }
};
constexpr SpecialBytes kSpecial;

unsigned char byteAt(const OpenFile& file) {
  return static_cast<unsigned char>(file.buffer[file.position]);
}

// Reads the next block into the buffer. False at the physical end, which
// clears moreData.
bool refill(Process& p, OpenFile& file) {
  size_t got = 0;
  Status status = p.platform.files.read(file.handle, file.buffer, file.bufferSize, &got);
  if (!status.ok()) {
    if (status.critical) {
      raiseFatal(p, criticalErrorNumber(*status.critical, file.flags & kCharacterDevice));
    }
    bool held = status.error == dos::kSharingViolation || status.error == dos::kLockViolation;
    raiseFatal(p, held ? 70 : 75);
  }
  if (got == 0) {
    file.flags &= static_cast<uint8_t>(~kMoreData);
    return false;
  }
  file.fillCount = static_cast<uint16_t>(got);
  file.position = 0;
  return true;
}

// True when buffer[position] holds the next data byte, refilling the buffer
// when it is used up. False at the end of the data: the physical end, or a
// Ctrl-Z, on which position then stays. Either clears moreData.
bool haveByte(Process& p, OpenFile& file) {
  if (!(file.flags & kMoreData)) return false;
  if (file.position == file.fillCount && !refill(p, file)) return false;
  if (byteAt(file) == kCtrlZ) {
    file.flags &= static_cast<uint8_t>(~kMoreData);
    return false;
  }
  return true;
}

OpenFile* openInput(Process& p, int number, FatalCode outputError) {
  OpenFile* file = number >= 1 && number <= 255 ? p.files.find(number) : nullptr;
  if (file == nullptr) raiseFatal(p, 52);
  if (file->mode != FileMode::kInput) raiseFatal(p, outputError);
  return file;
}

}  // namespace

std::optional<unsigned char> readByte(Process& p, OpenFile& file) {
  if (!haveByte(p, file)) return std::nullopt;
  unsigned char c = byteAt(file);
  ++file.position;
  return c;
}

void unreadByte(OpenFile& file) {
  if (file.position > 0) --file.position;
}

Text readLine(Process& p, int number) {
  OpenFile& file = *openInput(p, number, 62);
  if (!haveByte(p, file)) raiseFatal(p, 62);

  TextBuilder line = beginText(p);
  // After a stored LF, a CR or a further LF that follows directly is stored
  // as well; a CR stored so does not end the line.
  bool afterLf = false;
  while (haveByte(p, file)) {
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
    if (c == kNul) {
      ++file.position;
      continue;
    }
    size_t end = file.position;
    while (end < file.fillCount && !kSpecial.is[static_cast<unsigned char>(file.buffer[end])]) {
      ++end;
    }
    appendToText(p, line, &file.buffer[file.position], end - file.position);
    file.position = static_cast<uint16_t>(end);
  }
  return finishText(p, line);
}

bool atEndOfFile(Process& p, int number) {
  OpenFile& file = *openInput(p, number, 54);
  return !haveByte(p, file);
}

}  // namespace rp
