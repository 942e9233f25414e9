// A binary copy of one host file onto another.
#pragma once

#include <string>

namespace rp::shell {

enum class CopyOutcome {
  kCopied,
  kSourceNotFound,
  kSourceAccessDenied,
  kSourceNotAFile,       // a directory, FIFO, device or socket
  kReadError,
  kDestinationNotAFile,  // an existing directory or special file
  kDestinationAccessDenied,
  kWriteError,
  kSameFile,
  kDiskFull,
};

// Copies the bytes of the regular file source to destination, both host
// paths.
//
// The source is checked before it is opened and opened without blocking, so
// a FIFO or a device is refused at once and never read. An existing
// destination must be a regular file that may be written, and must not be
// the source itself (the same device and inode, so hard links count too).
// A symbolic link at destination is replaced by the new file, whatever it
// points to: its target is never written.
//
// The bytes go to a new temporary file in the destination's directory that
// is synced and then renamed over the destination, so the destination is
// either the old file untouched or the whole new copy: every failure leaves
// the old destination as it was and no temporary file behind. The new file
// keeps an existing destination's permissions, else gets 0666 under the
// umask. A sparse source keeps its holes in the copy where the host tells
// where they are (SEEK_DATA, SEEK_HOLE).
CopyOutcome copyHostFile(const std::string& source, const std::string& destination);

}  // namespace rp::shell
