// File output through the 512-byte buffer, and closing files.
#include "textio/file_output.h"

#include <algorithm>
#include <cstring>

#include "system/fatal.h"
#include "system/fatal_code.h"
#include "textio/block_copy.h"
#include "textio/control_bytes.h"
#include "textio/critical_errors.h"
#include "textio/text_io.h"

namespace rp {
namespace {

// Closes the handle and releases the record; the target is the screen. The
// error number of a failing close, or 0.
FatalCode closeAndRelease(TextIo& p, OpenFile& file) {
  Status status = p.machine.files.close(file.handle);
  FatalCode error = status.ok() ? 0 : writeFailureNumber(p, file, status);
  p.files.remove(&file);
  endOutput(p);
  return error;
}

// Keeps the column of the width rule over bytes just stored.
void countColumns(OpenFile& file, const char* bytes, size_t n) {
  uint8_t column = file.column;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == kCr) {
      column = 0;
    } else if (c >= 0x20) {
      ++column;
    }
  }
  file.column = column;
}

// closeFile() of an open record: the waiting bytes, the move to the end,
// the close and the release, then the first error met.
void closeRecord(TextIo& p, OpenFile& file) {
  FatalCode error = 0;
  if (file.mode == FileMode::kOutput) {
    // A device gets its waiting bytes too; only a disk file has an end to
    // move to.
    error = flushBuffer(p, file).error;
    if (error == 0 && !isDevice(file)) {
      // A refused move leaves every byte of the file as it is; only a
      // critical error counts.
      Status status = p.machine.files.seekEnd(file.handle);
      if (status.critical) error = criticalErrorNumber(*status.critical, false);
    }
  }
  FatalCode closeError = closeAndRelease(p, file);
  if (error == 0) error = closeError;
  if (error != 0) raiseFatal(p, error);
}

}  // namespace

void storeBytes(TextIo& p, OpenFile& file, const char* bytes, size_t n) {
  while (n > 0) {
    if (file.position == file.bufferSize) flushOutput(p, file);
    size_t room = std::min<size_t>(n, file.bufferSize - file.position);
    std::memcpy(file.buffer + file.position, bytes, room);
    file.position = static_cast<uint16_t>(file.position + room);
    if (file.width != 255) countColumns(file, bytes, room);
    bytes += room;
    n -= room;
  }
}

OpenFile& outputFile(TextIo& p, int number) {
  OpenFile* file = number >= 1 && number <= 255 ? p.files.find(number) : nullptr;
  if (file == nullptr) raiseFatal(p, error::kBadFileNameOrNumber);
  if (file->mode != FileMode::kOutput) raiseFatal(p, error::kBadFileMode);
  return *file;
}

void flushOutput(TextIo& p, OpenFile& file) { flushOutputInPlace(p, file); }

void raiseFlushFailure(TextIo& p, OpenFile& file, FlushResult result) {
  // On a short write the bytes that did not fit are lost; the file goes
  // before the error so that the end of the process does not meet it again.
  if (result.shortWrite) closeAndRelease(p, file);
  raiseFatal(p, result.error);
}

FatalCode writeFailureNumber(TextIo& p, const OpenFile& file, const Status& status) {
  if (status.critical) return criticalErrorNumber(*status.critical, isDevice(file));
  if (isDevice(file)) return error::kDeviceIoError;
  // The extended error that tells a sharing or lock conflict apart exists
  // from version 3 on.
  bool held = status.error == dos::kSharingViolation || status.error == dos::kLockViolation;
  if (held && p.machine.host.version().major >= 3) return error::kPermissionDenied;
  return error::kPathFileAccessError;
}

void closeFile(TextIo& p, int number) {
  OpenFile* file = number >= 1 && number <= 255 ? p.files.find(number) : nullptr;
  if (file != nullptr) closeRecord(p, *file);
}

void closeAllFiles(TextIo& p) {
  while (p.files.count > 0) closeRecord(p, p.files.records[0]);
  endOutput(p);
}

}  // namespace rp
