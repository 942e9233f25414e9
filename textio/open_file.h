// The open-file record and the open-file list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/dos.h"
#include "textio/block_copy.h"

namespace rp {

constexpr uint16_t kFileBufferSize = 512;

enum class FileMode : uint8_t { kInput = 1, kOutput = 2 };

// Flags of OpenFile::flags.
constexpr uint8_t kMoreData = 0x04;         // input data may still follow
constexpr uint8_t kCutPending = 0x40;       // output file still to be cut to zero length
constexpr uint8_t kCharacterDevice = 0x80;  // the handle is a character device

// One open file, created by openFile() and released by closeFile().
struct OpenFile {
  uint8_t number = 0;  // 1 to 255; 0 for a free record
  FileMode mode = FileMode::kInput;
  Handle handle = -1;
  uint8_t deviceKind = 0;  // 0: a disk file
  uint8_t width = 255;     // output line width; 255: no limit
  uint8_t flags = 0;
  uint16_t bufferSize = kFileBufferSize;
  uint16_t fillCount = 0;  // valid bytes in buffer (input)
  uint16_t position = 0;   // next byte to deliver (input); bytes waiting (output)
  uint8_t column = 0;      // output column, for the width rule; not kept at width 255
  uint32_t fill = 0;       // input: how many times the buffer was filled
  // input: a read behind the kept bytes of a line found the end of the file
  // (see refillBehindLine()); the next refill takes it without a read.
  bool endRead = false;
  // input: a block read ahead failed (see readBlockAhead()); the next read
  // of the file reports this instead of reading.
  std::optional<Status> aheadFailure;
  // Input keeps the bytes of a line over a block's end in front of the
  // next block. Whole blocks may be read and written up to kBlockSlack bytes
  // past the buffer's end (see textio/block_copy.h).
  char buffer[2 * kFileBufferSize + kBlockSlack] = {};
  std::string path;  // the full path under which the file was opened
};

// The open-file list, in the order in which the files were opened. It has
// room for kMaxOpenFiles records; opening one more raises error 7.
constexpr size_t kMaxOpenFiles = 8;

struct FileTable {
  std::array<OpenFile, kMaxOpenFiles> records;
  size_t count = 0;  // records[0..count) are open, in opening order

  // The record open under number, or nullptr.
  OpenFile* find(int number) {
    for (size_t i = 0; i < count; ++i) {
      if (records[i].number == number) return &records[i];
    }
    return nullptr;
  }
  // A fresh record at the end of the list (every field at its initial
  // value), or nullptr when the list is full.
  OpenFile* add();
  // Drops record from the list; the later records move up one place, so
  // every OpenFile* into the list is invalid afterwards.
  // REQUIRES: record is one of records[0..count).
  void remove(OpenFile* record);
};

}  // namespace rp
