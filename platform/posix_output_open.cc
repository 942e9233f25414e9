// Opening the program's output files; see posix_output_open.h.
#include "platform/posix_output_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix_errors.h"

namespace rp {
namespace {

#if RULEPORT_HAVE_O_PATH
constexpr int kLookOnly = O_PATH;  // opens nothing: no device acts, no FIFO waits
constexpr bool kLookNeedsRead = false;
#elif defined(O_SEARCH)
constexpr int kLookOnly = O_SEARCH;
constexpr bool kLookNeedsRead = false;
#else
// A directory that can be entered but not read is then reached by its path.
constexpr int kLookOnly = O_RDONLY;
constexpr bool kLookNeedsRead = true;
#endif
constexpr int kCommon = O_CLOEXEC | O_NOCTTY;
// A planted entry put in between can never make an open wait.
constexpr int kWriteOpen = kCommon | O_NONBLOCK;
// Entries that may stand where a file was missing, one after another.
constexpr int kTries = 8;

// A descriptor that closes itself.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

int openAtRetrying(int dir, const char* name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(dir, name, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool outOfDescriptors(int err) { return err == EMFILE || err == ENFILE; }

Status refused() { return Status::dosError(dos::kAccessDenied); }

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where the entry is reached from: its directory's descriptor and its own
// name, or (with no descriptor to spare, or a directory that cannot be
// looked at without reading it) the working directory and the whole path.
struct Place {
  int dir = AT_FDCWD;
  const char* name = nullptr;
};

// What an entry is: *info of the entry itself (follow false) or of what it
// leads to (follow true). Where the host has O_PATH and a descriptor is to
// spare, *look holds that inode for the open that follows. False with errno
// set otherwise.
bool lookAt(Place at, bool follow, struct stat* info, Fd* look) {
#if RULEPORT_HAVE_O_PATH
  look->fd = openAtRetrying(at.dir, at.name, O_PATH | kCommon | (follow ? 0 : O_NOFOLLOW));
  if (look->fd >= 0) return ::fstat(look->fd, info) == 0;
  if (!outOfDescriptors(errno)) return false;
#else
  (void)look;
#endif
  return ::fstatat(at.dir, at.name, info, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

// Hands on fd, opened for writing without blocking, when it is a regular
// file (the very one looked at, when checked is given).
Status finishOpen(Fd* fd, const struct stat* checked, int* out) {
  struct stat opened;
  if (::fstat(fd->fd, &opened) != 0) return statusFromErrno(errno);
  if (!S_ISREG(opened.st_mode) || (checked != nullptr && !sameFile(opened, *checked))) {
    return refused();
  }
  int flags = ::fcntl(fd->fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd->fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return statusFromErrno(errno);
  *out = fd->release();
  return Status::success();
}

// Opens for writing the regular file that was looked at (*checked, held by
// look where it could be), reached by path.
Status openLookedAt(const std::string& path, bool link, int access, Fd* look,
                    const struct stat& checked, int* out) {
  Fd fd;
#if RULEPORT_HAVE_O_PATH
  if (look->fd >= 0) {
    char self[40];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", look->fd);
    do {
      fd.fd = ::open(self, access | kWriteOpen);
    } while (fd.fd < 0 && errno == EINTR);
    if (fd.fd < 0 && errno != ENOENT && !outOfDescriptors(errno)) return statusFromErrno(errno);
    look->reset();
  }
#else
  (void)look;
#endif
  if (fd.fd < 0) {  // by name, and it must be the same file
    fd.fd = openAtRetrying(AT_FDCWD, path.c_str(), access | kWriteOpen | (link ? 0 : O_NOFOLLOW));
    if (fd.fd < 0) return errno == ELOOP || errno == ENXIO ? refused() : statusFromErrno(errno);
  }
  return finishOpen(&fd, &checked, out);
}

// Makes the missing file (through the entry when it is a link that leads
// nowhere yet). *taken tells that an entry has appeared there in between,
// to be looked at anew.
Status makeFile(Place at, bool throughLink, int access, int* out, bool* taken) {
  *taken = false;
  const int how = throughLink ? O_CREAT : O_CREAT | O_EXCL | O_NOFOLLOW;
  Fd fd(openAtRetrying(at.dir, at.name, access | kWriteOpen | how, 0666));
  if (fd.fd < 0) {
    if (errno == EEXIST) *taken = true;
    if (errno == ENOSPC || errno == EDQUOT) return Status::dosError(dos::kCannotMake);
    return errno == ENXIO ? refused() : statusFromErrno(errno);
  }
  return finishOpen(&fd, nullptr, out);
}

// The directory part and the entry name of path.
void split(const std::string& path, std::string* directory, std::string* name) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *directory = ".";
    *name = path;
    return;
  }
  *directory = slash == 0 ? "/" : path.substr(0, slash);
  *name = path.substr(slash + 1);
}

}  // namespace

Status openOutputFile(const std::string& hostPath, bool readToo, bool create, int* out) {
  const int access = readToo ? O_RDWR : O_WRONLY;
  std::string directory, name;
  split(hostPath, &directory, &name);
  if (name.empty()) return refused();  // the path names a directory
  Fd dir(openAtRetrying(AT_FDCWD, directory.c_str(), kLookOnly | O_DIRECTORY | kCommon));
  Place at{dir.fd, name.c_str()};
  struct stat dirInfo;
  if (dir.fd < 0) {
    if (!outOfDescriptors(errno) && !(kLookNeedsRead && errno == EACCES)) {
      return errno == ENOENT ? Status::dosError(dos::kPathNotFound) : statusFromErrno(errno);
    }
    at = Place{AT_FDCWD, hostPath.c_str()};
    if (::stat(directory.c_str(), &dirInfo) != 0) return statusFromErrno(errno);
  } else if (::fstat(dir.fd, &dirInfo) != 0) {
    return statusFromErrno(errno);
  }
  // The kernel's protected_* rules, for a directory where others may put
  // entries that the user cannot take away.
  const bool shared = (dirInfo.st_mode & S_ISVTX) && (dirInfo.st_mode & (S_IWGRP | S_IWOTH));
  const uid_t user = ::geteuid();
  auto trusted = [&](uid_t owner) { return owner == user || owner == dirInfo.st_uid; };

  for (int tries = 0; tries < kTries; ++tries) {
    struct stat entry;
    Fd entryLook;
    if (!lookAt(at, false, &entry, &entryLook)) {
      if (errno != ENOENT) return statusFromErrno(errno);
      if (!create) return Status::dosError(dos::kFileNotFound);
      bool taken;
      Status made = makeFile(at, false, access, out, &taken);
      if (taken) continue;
      return made;
    }
    if (shared && !trusted(entry.st_uid)) return refused();
    const bool link = S_ISLNK(entry.st_mode);
    struct stat target = entry;
    Fd targetLook;
    if (link) {
      entryLook.reset();
      if (!lookAt(at, true, &target, &targetLook)) {
        if (errno != ENOENT) return statusFromErrno(errno);
        if (!create) return Status::dosError(dos::kFileNotFound);
        bool taken;
        return makeFile(at, true, access, out, &taken);
      }
      // The link looked at must still be the one that was followed.
      struct stat again;
      if (::fstatat(at.dir, at.name, &again, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(again, entry)) {
        continue;
      }
    }
    if (!S_ISREG(target.st_mode)) return refused();
    if ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return refused();
    dir.reset();  // a descriptor fewer for the open itself
    return openLookedAt(hostPath, link, access, link ? &targetLook : &entryLook, target, out);
  }
  return refused();
}

}  // namespace rp
