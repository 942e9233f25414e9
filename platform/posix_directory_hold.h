// One run per directory on POSIX: the hold on the working directory.
#pragma once

#include <sys/types.h>

namespace rp {

enum class DirectoryHold {
  kTaken,         // this process holds it until it ends
  kTakenByOther,  // another process holds it; nothing is held
  kNone,          // the host offers no hold here; nothing is held
  kNoResources,   // no descriptor or no memory to take it
};

// Takes the hold on the working directory the way this host does best:
// holdBySocket() where the host has abstract sockets (Linux), holdByLock()
// elsewhere, in a build of the fallbacks, and where the socket is refused.
DirectoryHold holdWorkingDirectory();

// Binds an abstract-namespace unix socket named by the directory's device
// and inode numbers (Linux). Needs no access to the directory itself, so it
// works for one that can be entered but not read; never conflicts with a
// lock that the user's own tools take on the directory; goes with the
// process, SIGKILL included, and leaves nothing in any file system. The
// name is seen only within one network namespace. kNone where the host
// refuses such sockets.
DirectoryHold holdBySocket(dev_t device, ino_t inode);

// flock(2) on the working directory, opened for reading: needs a directory
// that can be read, and conflicts with a flock of the user's own on it.
// kNone where the directory cannot be opened or the file system refuses
// the lock.
DirectoryHold holdByLock();

}  // namespace rp
