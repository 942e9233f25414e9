#include "shell/file_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "shell/posix_temp_file.h"

namespace rp::shell {
namespace {

// The bytes that a copy moves itself, where the kernel does not copy them.
char gBuffer[1 << 20];

bool isFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

CopyOutcome writeFailure(int error) {
  if (isFull(error)) return CopyOutcome::kDiskFull;
  if (error == EACCES || error == EPERM || error == EROFS) return CopyOutcome::kDestinationAccessDenied;
  return CopyOutcome::kWriteError;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now; returns 0 or the errno value of the close.
  int closeNow() {
    const int result = close(fd_);
    fd_ = -1;
    return (result == 0 || errno == EINTR) ? 0 : errno;
  }

 private:
  int fd_;
};

// Opens source for reading, refusing anything but a regular file before
// any open that could block or act on a device.
CopyOutcome openSource(const std::string& source, int* fd, struct stat* info) {
  if (stat(source.c_str(), info) != 0) {
    if (errno == EACCES) return CopyOutcome::kSourceAccessDenied;
    return CopyOutcome::kSourceNotFound;
  }
  if (!S_ISREG(info->st_mode)) return CopyOutcome::kSourceNotAFile;
  *fd = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (*fd < 0) {
    if (errno == EACCES || errno == EPERM) return CopyOutcome::kSourceAccessDenied;
    if (errno == ENOENT || errno == ENOTDIR) return CopyOutcome::kSourceNotFound;
    return CopyOutcome::kReadError;
  }
  // The name may have been replaced between the two looks.
  if (fstat(*fd, info) != 0) return CopyOutcome::kReadError;
  if (!S_ISREG(info->st_mode)) return CopyOutcome::kSourceNotAFile;
  return CopyOutcome::kCopied;
}

// Looks at what destination names now. The copy replaces destination's
// own directory entry: a symbolic link there is replaced by the new file
// and never followed, so its target is neither written nor looked at.
// *exists and *mode tell of a regular file there.
CopyOutcome checkDestination(const std::string& destination, const struct stat& sourceInfo,
                             bool* exists, unsigned* mode) {
  *exists = false;
  *mode = 0666;
  if (destination.empty() || destination.back() == '/') return CopyOutcome::kDestinationNotAFile;
  struct stat info {};
  if (lstat(destination.c_str(), &info) != 0) {
    if (errno == ENOENT) return CopyOutcome::kCopied;
    if (errno == EACCES) return CopyOutcome::kDestinationAccessDenied;
    return CopyOutcome::kWriteError;
  }
  if (S_ISLNK(info.st_mode)) return CopyOutcome::kCopied;
  if (!S_ISREG(info.st_mode)) return CopyOutcome::kDestinationNotAFile;
  if (info.st_dev == sourceInfo.st_dev && info.st_ino == sourceInfo.st_ino) return CopyOutcome::kSameFile;
  // No write bit at all is the read-only attribute: refused for root too.
  if ((info.st_mode & 0222) == 0 || faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0) {
    return CopyOutcome::kDestinationAccessDenied;
  }
  *exists = true;
  *mode = info.st_mode & 0777;
  return CopyOutcome::kCopied;
}

// Copies everything from in's offset to its end onto out, through
// gBuffer.
CopyOutcome copyThroughBuffer(int in, int out) {
  for (;;) {
    const ssize_t got = read(in, gBuffer, sizeof gBuffer);
    if (got == 0) return CopyOutcome::kCopied;
    if (got < 0) {
      if (errno == EINTR) continue;
      return CopyOutcome::kReadError;
    }
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(out, gBuffer + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return writeFailure(errno);
      }
      if (put == 0) return CopyOutcome::kWriteError;
      done += put;
    }
  }
}

// Copies up to n bytes of in onto out in the kernel, at *inAt and *outAt
// (moved on) or, when they are nullptr, at and moving the files' offsets.
// -1 with errno ENOSYS where the host has no such copy.
ssize_t kernelCopy(int in, off_t* inAt, int out, off_t* outAt, size_t n) {
#if RULEPORT_HAVE_COPY_FILE_RANGE
  if (inAt == nullptr) return copy_file_range(in, nullptr, out, nullptr, n, 0);
  loff_t from = *inAt, to = *outAt;
  const ssize_t copied = copy_file_range(in, &from, out, &to, n, 0);
  *inAt = static_cast<off_t>(from);
  *outAt = static_cast<off_t>(to);
  return copied;
#else
  (void)in, (void)inAt, (void)out, (void)outAt, (void)n;
  errno = ENOSYS;
  return -1;
#endif
}

// Copies all of in onto out, in the kernel where it can.
CopyOutcome copyBytes(int in, int out) {
  bool copiedAny = false;
  for (;;) {
    const ssize_t n = kernelCopy(in, nullptr, out, nullptr, size_t{1} << 30);
    if (n > 0) {
      copiedAny = true;
      continue;
    }
    if (n == 0 && copiedAny) return CopyOutcome::kCopied;
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && isFull(errno)) return CopyOutcome::kDiskFull;
    // Not possible here (another file system, an old kernel), or a file
    // whose size the kernel does not know, or a failure whose side plain
    // reads and writes will tell: go on from the offsets reached.
    return copyThroughBuffer(in, out);
  }
}

#if RULEPORT_HAVE_SEEK_DATA
// Copies length bytes at offset from of in onto the same offset of out.
CopyOutcome copySegment(int in, int out, off_t from, off_t length) {
  off_t inAt = from, outAt = from;
  while (length > 0) {
    const ssize_t n = kernelCopy(in, &inAt, out, &outAt, static_cast<size_t>(length));
    if (n > 0) {
      length -= n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && isFull(errno)) return CopyOutcome::kDiskFull;
    if (n == 0) return CopyOutcome::kCopied;  // the file was cut meanwhile
    const ssize_t got = pread(in, gBuffer, static_cast<size_t>(std::min<off_t>(length, sizeof gBuffer)), inAt);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return CopyOutcome::kReadError;
    if (got == 0) return CopyOutcome::kCopied;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = pwrite(out, gBuffer + done, static_cast<size_t>(got - done), outAt + done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) return writeFailure(errno);
      if (put == 0) return CopyOutcome::kWriteError;
      done += put;
    }
    inAt += got;
    outAt += got;
    length -= got;
  }
  return CopyOutcome::kCopied;
}
#endif

// Copies a sparse file (fewer blocks on the disk than its size needs) data
// segment by data segment, so that its holes stay holes in the copy. False
// in *done where the host cannot tell the holes: nothing has been written.
CopyOutcome copyKeepingHoles(int in, int out, const struct stat& info, bool* done) {
  *done = false;
#if !RULEPORT_HAVE_SEEK_DATA
  (void)in, (void)out, (void)info;
  return CopyOutcome::kCopied;
#else
  if (static_cast<off_t>(info.st_blocks) * 512 >= info.st_size) return CopyOutcome::kCopied;
  off_t at = 0;
  for (;;) {
    const off_t data = lseek(in, at, SEEK_DATA);
    if (data < 0) {
      if (errno != ENXIO) {  // no holes known here
        if (at == 0) return CopyOutcome::kCopied;
        return CopyOutcome::kReadError;
      }
      break;  // only a hole after at
    }
    const off_t hole = lseek(in, data, SEEK_HOLE);
    if (hole < 0) return CopyOutcome::kReadError;
    *done = true;
    if (const CopyOutcome outcome = copySegment(in, out, data, hole - data);
        outcome != CopyOutcome::kCopied) {
      return outcome;
    }
    at = hole;
  }
  *done = true;
  struct stat now {};
  if (fstat(in, &now) != 0) return CopyOutcome::kReadError;
  if (ftruncate(out, now.st_size) != 0) return writeFailure(errno);
  return CopyOutcome::kCopied;
#endif
}

}  // namespace

CopyOutcome copyHostFile(const std::string& source, const std::string& destination) {
  int sourceFd = -1;
  struct stat sourceInfo {};
  CopyOutcome outcome = openSource(source, &sourceFd, &sourceInfo);
  FileDescriptor in(sourceFd);
  if (outcome != CopyOutcome::kCopied) return outcome;

  bool exists = false;
  unsigned mode = 0;
  outcome = checkDestination(destination, sourceInfo, &exists, &mode);
  if (outcome != CopyOutcome::kCopied) return outcome;

  int tempFd = -1;
  std::string tempPath;
  if (const int error = createTempBeside(destination, mode, &tempFd, &tempPath); error != 0) {
    return writeFailure(error);
  }
  FileDescriptor out(tempFd);
  if (exists) fchmod(out.get(), static_cast<mode_t>(mode));

  // No sync: the working copy is made again by every run from a file that
  // stays where it is, and waiting for the disk would cost more than the
  // whole conversion. A write-back failure still shows at the close.
  bool sparse = false;
  outcome = copyKeepingHoles(in.get(), out.get(), sourceInfo, &sparse);
  if (!sparse && outcome == CopyOutcome::kCopied) outcome = copyBytes(in.get(), out.get());
  if (outcome == CopyOutcome::kCopied) {
    if (const int error = out.closeNow(); error != 0) outcome = writeFailure(error);
  }
  if (outcome != CopyOutcome::kCopied) {
    discardTemp(tempPath);
    return outcome;
  }
  if (const int error = commitTemp(tempPath, destination); error != 0) return writeFailure(error);
  return CopyOutcome::kCopied;
}

}  // namespace rp::shell
