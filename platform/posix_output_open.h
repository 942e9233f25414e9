// Opening the program's output files on POSIX: what stands at the name is
// looked at before anything is opened for writing.
#pragma once

#include <string>

#include "platform/dos.h"

namespace rp {

// Opens the file at hostPath for writing (O_WRONLY, or O_RDWR with
// readToo) and stores the descriptor in *fd (close-on-exec, blocking).
// With create a missing file is made (mode 0666 less the umask); without it
// a missing file is kFileNotFound.
//
// Refused with kAccessDenied, before anything is opened for writing:
// - anything but a regular file: a directory, a FIFO, a socket, a device,
//   or a symbolic link to one (no open can block or act on a device);
// - in a sticky directory that group or others may write, an entry (a
//   link, a file, a FIFO) that belongs neither to this user nor to the
//   directory's owner, as the kernel's protected_symlinks, protected_fifos
//   and protected_regular rules do whatever their setting;
// - a file without any write permission bit (the read-only attribute),
//   for root too.
// A symbolic link that passes is followed. On Linux the entry is looked at
// and opened as one inode (O_PATH, then its /proc/self/fd link), so that
// nothing can be put in its place in between; where /proc is missing, or
// there is no O_PATH, the file is opened by name without blocking and must
// then be the very file looked at.
// Other failures: kPathNotFound for a missing directory, kCannotMake when
// the directory takes no new entry (no inode or no room left), the
// errno-mapped error otherwise (posix_errors.h).
Status openOutputFile(const std::string& hostPath, bool readToo, bool create, int* fd);

}  // namespace rp
