// File output through the 512-byte buffer of each open file: storing
// bytes, writing the buffer, and closing.
//
// Bytes reach the file in one system write whenever the buffer is full and
// more are to come, and the rest at the close; nothing is written at the
// end of a statement or a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "system/fatal_code.h"
#include "textio/block_copy.h"
#include "textio/open_file.h"
#include "textio/text_io.h"

namespace rp {

// The file open for output under number, for the statements of a caller
// that writes to it several times. Errors: 52 not open or out of range; 54
// opened for input.
OpenFile& outputFile(TextIo& p, int number);

// Stores n bytes in file's buffer, which goes to the file whenever it is
// full and more bytes are to come.
void storeBytes(TextIo& p, OpenFile& file, const char* bytes, size_t n);

// The most bytes that a caller may put behind the end of a file's buffer
// for storeSpill(): the second half of the buffer.
constexpr size_t kBufferSpillRoom = kFileBufferSize;
static_assert(sizeof(OpenFile::buffer) >= kFileBufferSize + kBufferSpillRoom + kBlockSlack);

// Whether file is a character device.
inline bool isDevice(const OpenFile& file) { return file.flags & kCharacterDevice; }

// The error number of a failed write or close of file.
FatalCode writeFailureNumber(TextIo& p, const OpenFile& file, const Status& status);

// What a buffer write came to.
struct FlushResult {
  FatalCode error = 0;  // 0 when every byte went out
  bool shortWrite = false;
};

// The steps of flushOutput() without raising: the cut when pending, then one
// system write of the waiting bytes. The waiting bytes are gone afterwards
// whatever the outcome.
[[gnu::always_inline]] inline FlushResult flushBuffer(TextIo& p, OpenFile& file) {
  Files& files = p.machine.files;
  size_t written = 0;
  size_t n = file.position;
  file.position = 0;
  if (file.flags & kCutPending) {
    file.flags &= static_cast<uint8_t>(~kCutPending);
    Status status = files.write(file.handle, file.buffer, 0, &written);
    if (!status.ok()) return {writeFailureNumber(p, file, status), false};
  }
  if (n == 0) return {};
  Status status = files.write(file.handle, file.buffer, n, &written);
  if (!status.ok()) return {writeFailureNumber(p, file, status), false};
  if (written < n) return {isDevice(file) ? error::kDeviceIoError : error::kDiskFull, true};
  return {};
}

// Raises the error of a failed flushBuffer() as flushOutput() does.
[[noreturn]] void raiseFlushFailure(TextIo& p, OpenFile& file, FlushResult result);

// flushOutput(), made where it is called: the return from the system's
// write goes straight back to the writer, one return fewer behind every
// block of the table.
[[gnu::always_inline]] inline void flushOutputInPlace(TextIo& p, OpenFile& file) {
  const FlushResult result = flushBuffer(p, file);
  if (result.error != 0) [[unlikely]] raiseFlushFailure(p, file, result);
}

// Stores the bytes that the caller has put in file's buffer from position
// up to end, past the buffer's end, exactly as storeBytes() would: the full
// buffer goes to the file in one write, then the bytes behind it move to
// the front. Returns the new position, end - bufferSize. On a failed write
// the bytes behind the buffer's end are dropped with the buffer's, and the
// error is raised as by flushOutput().
// REQUIRES: file.bufferSize == kFileBufferSize, file.width == 255, and
// kFileBufferSize < end <= kFileBufferSize + kBufferSpillRoom.
[[gnu::always_inline]] inline size_t storeSpill(TextIo& p, OpenFile& file, size_t end) {
  file.position = kFileBufferSize;
  flushOutputInPlace(p, file);
  const size_t rest = end - kFileBufferSize;
  // The halves do not overlap, and the buffer has block slack behind both.
  copyBlocks(file.buffer, file.buffer + kFileBufferSize, rest);
  file.position = static_cast<uint16_t>(rest);
  return rest;
}

// Returns where n bytes of an item go in file's buffer, or nullptr unless all fit.
// The caller stores them with copyItemBytes() and adds n to position; with
// nullptr, putItemBytes() stores them. A file with a line width keeps its
// column for the width rule, so it always gets nullptr.
inline char* itemRoom(OpenFile& file, size_t n) {
  if (n > static_cast<size_t>(file.bufferSize - file.position) || file.width != 255) {
    return nullptr;
  }
  return file.buffer + file.position;
}

// Copies a piece of an item (most are one byte: a quote or a separator).
inline void copyItemBytes(char* to, const char* bytes, size_t n) {
  if (n == 1) {
    *to = *bytes;
  } else if (n != 0) {
    std::memcpy(to, bytes, n);
  }
}

// Stores a piece of an item, straight into the buffer when it fits there.
inline void putItemBytes(TextIo& p, OpenFile& file, const char* bytes, size_t n) {
  if (char* to = itemRoom(file, n)) {
    copyItemBytes(to, bytes, n);
    file.position = static_cast<uint16_t>(file.position + n);
    return;
  }
  storeBytes(p, file, bytes, n);
}

// Writes what waits in file's buffer; cuts the file first when cutPending.
// Errors: 57 character device, 70 sharing or lock conflict, 75 other write
// failures (the bytes are dropped, the file stays open); on a short write
// the file is closed and released first, then 61 (57 on a character device).
void flushOutput(TextIo& p, OpenFile& file);
// Closes number; a number that is not open is ignored. The target is the
// screen afterwards. The file is closed and released before any error.
void closeFile(TextIo& p, int number);
// Closes every open file, in opening order.
void closeAllFiles(TextIo& p);

}  // namespace rp
