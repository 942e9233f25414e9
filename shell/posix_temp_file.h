// The temporary file that a copy writes before it takes the destination's
// place.
//
// At most one temporary file is pending at a time. While it is pending,
// every signal that would end the process and can be caught (those that ask
// to end, SIGXCPU, SIGPIPE, the crashes; those ignored when the process
// started stay ignored) removes it first, so that an interrupted copy
// leaves nothing behind. SIGXFSZ is ignored from the first temporary file
// on, so that a write over the file size limit fails as on a full disk.
#pragma once

#include <string>

namespace rp::shell {

// Creates a new, empty file with a fresh name in the directory of path
// (created exclusively, never an existing file), open for writing, with
// permissions mode under the umask. On success sets *fd and *tempPath, makes
// it the pending temporary file and returns 0; otherwise returns the errno
// value of the failure.
int createTempBeside(const std::string& path, unsigned mode, int* fd, std::string* tempPath);

// Renames the pending temporary file onto path. Returns 0, or the errno
// value of the failure, in which case the temporary file is removed. Either
// way nothing is pending afterwards.
int commitTemp(const std::string& tempPath, const std::string& path);

// Removes the pending temporary file; nothing is pending afterwards.
void discardTemp(const std::string& tempPath);

// Removes the pending temporary file, if any, for an end that cannot go
// through discardTemp(). Async-signal-safe.
void removePendingTemp();

}  // namespace rp::shell
