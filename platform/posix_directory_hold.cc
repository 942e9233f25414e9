// One run per directory on POSIX; see posix_directory_hold.h.
//
// The descriptor that holds the directory is close-on-exec, so the
// interpreter holds nothing, and stays open until the process ends.
#include "platform/posix_directory_hold.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace rp {
namespace {

bool outOfResources(int err) {
  return err == EMFILE || err == ENFILE || err == ENOMEM || err == ENOBUFS;
}

}  // namespace

DirectoryHold holdBySocket(dev_t device, ino_t inode) {
#if RULEPORT_HAVE_ABSTRACT_SOCKETS
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return outOfResources(errno) ? DirectoryHold::kNoResources : DirectoryHold::kNone;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A leading zero byte puts the name in the abstract namespace.
  const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1,
                                   "ruleport-directory-%llx-%llx",
                                   static_cast<unsigned long long>(device),
                                   static_cast<unsigned long long>(inode));
  const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0) {
    return DirectoryHold::kTaken;  // fd stays open: the name goes with the process
  }
  const int err = errno;
  ::close(fd);
  if (err == EADDRINUSE) return DirectoryHold::kTakenByOther;
  return outOfResources(err) ? DirectoryHold::kNoResources : DirectoryHold::kNone;
#else
  (void)device;
  (void)inode;
  return DirectoryHold::kNone;
#endif
}

DirectoryHold holdByLock() {
  int fd;
  do {
    fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return outOfResources(errno) ? DirectoryHold::kNoResources : DirectoryHold::kNone;
  int r;
  do {
    r = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return DirectoryHold::kTaken;  // fd stays open: the lock ends with the process
  const int err = errno;
  ::close(fd);
  if (err == EWOULDBLOCK) return DirectoryHold::kTakenByOther;
  return outOfResources(err) ? DirectoryHold::kNoResources : DirectoryHold::kNone;
}

DirectoryHold holdWorkingDirectory() {
#if RULEPORT_HAVE_ABSTRACT_SOCKETS
  struct stat here;
  if (::stat(".", &here) == 0) {
    const DirectoryHold hold = holdBySocket(here.st_dev, here.st_ino);
    if (hold != DirectoryHold::kNone) return hold;
  } else if (outOfResources(errno)) {
    return DirectoryHold::kNoResources;
  }
#endif
  return holdByLock();
}

}  // namespace rp
