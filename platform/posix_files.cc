// Files over POSIX file descriptors: a handle is the host's descriptor.
//
// Choices where the host differs from DOS:
// - A name with another drive letter gives kPathNotFound, as opening a file
//   on a drive that does not exist does.
// - Another process's fcntl or OFD lock on the file, checked when the file
//   is opened or created, gives kLockViolation. create() checks it before
//   cutting the file, so a file that someone else holds is never cut.
// - Reading or writing a handle that is open the other way only gives
//   kAccessDenied, as DOS does, not the host's "bad descriptor".
// - deviceInfo(): the controlling terminal is a character device with both
//   console bits; any other character device (/dev/null, a printer, a
//   terminal that is not the controlling one, any terminal when the process
//   has none) is one without them; regular files, pipes and sockets are
//   files.
// - What stands where a file is opened for writing is looked at first
//   (posix_output_open.h): only a regular file is ever opened for writing,
//   and entries planted by others in a shared sticky directory are refused.
// - On what is not a regular file a zero-byte write cuts nothing and
//   seekEnd() moves nothing; both succeed.
// - SIGXFSZ is ignored from the first use on (unless a handler is in
//   place), so that going over the file size limit is a short write like a
//   full disk, not the end of the process with files left unwritten. The
//   program's handler (posix_end_signals.h) leaves such a SIGXFSZ to the
//   write as well.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <climits>
#include <string>

#include "platform/dos_names.h"
#include "platform/posix_errors.h"
#include "platform/posix_machine.h"
#include "platform/posix_output_open.h"
#include "platform/posix_terminal.h"
#include "platform/posix_wait.h"

namespace rp {
namespace {

Status resolve(std::string_view path, std::string* host) {
  Status status = resolveDosName(path, host);
  if (status.error == dos::kInvalidDrive) return Status::dosError(dos::kPathNotFound);
  return status;
}

int openRetrying(const std::string& host, int flags) {
  int fd;
  do {
    fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// True when another process or open file holds a lock on any byte of the
// file that conflicts with a lock of type (F_RDLCK or F_WRLCK).
bool lockedByOther(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
#if RULEPORT_HAVE_OFD_LOCKS
  if (fcntl(fd, F_OFD_GETLK, &lock) == 0) return lock.l_type != F_UNLCK;
  lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
#endif
  return fcntl(fd, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Closes fd and gives status, for a failure after the open.
Status closeWith(int fd, Status status) {
  ::close(fd);
  return status;
}

// The error of a failed read or write; a descriptor that is open but not
// for this direction is an access error.
Status transferError(int fd, int err) {
  if (err == EBADF && fcntl(fd, F_GETFD) != -1) return Status::dosError(dos::kAccessDenied);
  return statusFromErrno(err);
}

// True when fd is the controlling terminal: the keyboard and the display
// are that terminal, so only it is the console. The terminal's session is
// told only to a process of which it is the controlling terminal.
bool isControllingTerminal(int fd) { return isatty(fd) == 1 && tcgetsid(fd) != -1; }

class PosixFiles final : public Files {
  // A read of a pipe or a device may wait for its writer; the progress shown
  // so far must be on the screen while it waits. Regular files never wait
  // for anyone and cost no look.
  std::bitset<1024> mayWait_;

  void noteWhetherReadsMayWait(int fd, bool mayWait) {
    if (fd >= 0 && static_cast<size_t>(fd) < mayWait_.size()) mayWait_[static_cast<size_t>(fd)] = mayWait;
  }
  bool readsMayWait(int fd) const {
    return fd >= 0 && (static_cast<size_t>(fd) >= mayWait_.size() || mayWait_[static_cast<size_t>(fd)]);
  }
  static void showScreenBeforeWaiting(int fd) {
    bool readable = false;
    if (waitForInput(&fd, &readable, 1, 0) == 0) posixDisplay().flush();
  }

 public:
  std::string currentDrive() override { return "C:"; }
  std::string currentDirectory() override { return dosCurrentDirectory(); }

  Status open(std::string_view path, Access access, Handle* handle) override {
    std::string host;
    Status status = resolve(path, &host);
    if (!status.ok()) return status;
    int fd = -1;
    if (access == Access::kWrite) {
      status = openOutputFile(host, false, false, &fd);
      if (!status.ok()) return status;
    } else {
      fd = openRetrying(host, O_RDONLY);
      if (fd < 0) return statusFromErrno(errno);
    }
    struct stat info;
    if (fstat(fd, &info) != 0) return closeWith(fd, statusFromErrno(errno));
    if (S_ISDIR(info.st_mode)) return closeWith(fd, Status::dosError(dos::kAccessDenied));
    if (S_ISREG(info.st_mode) && lockedByOther(fd, access == Access::kRead ? F_RDLCK : F_WRLCK)) {
      return closeWith(fd, Status::dosError(dos::kLockViolation));
    }
    noteWhetherReadsMayWait(fd, !S_ISREG(info.st_mode));
    *handle = fd;
    return Status::success();
  }

  Status create(std::string_view path, Handle* handle) override {
    std::string host;
    Status status = resolve(path, &host);
    if (!status.ok()) return status;
    int fd = -1;
    status = openOutputFile(host, true, true, &fd);
    if (!status.ok()) return status;
    if (lockedByOther(fd, F_WRLCK)) return closeWith(fd, Status::dosError(dos::kLockViolation));
    if (ftruncate(fd, 0) != 0) return closeWith(fd, statusFromErrno(errno));
    *handle = fd;
    return Status::success();
  }

  // read() and write() are made in their callers wherever the build knows
  // the call to be this class's (a whole-program optimised build does):
  // the system's call then returns straight to the reader or the writer.
  // Every return between the two is one more that the return from the
  // kernel finds unpredicted, once per block.
  [[gnu::always_inline]] Status read(Handle handle, char* buffer, size_t n, size_t* got) override {
    *got = 0;
    if (readsMayWait(handle)) showScreenBeforeWaiting(handle);
    ssize_t r;
    do {
      r = ::read(handle, buffer, std::min<size_t>(n, SSIZE_MAX));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return transferError(handle, errno);
    *got = static_cast<size_t>(r);
    return Status::success();
  }

  [[gnu::always_inline]] Status write(Handle handle, const char* bytes, size_t n,
                                      size_t* written) override {
    *written = 0;
    if (n == 0) return cutAtPosition(handle);
    size_t done = 0;
    while (done < n) {
      ssize_t r = ::write(handle, bytes + done, std::min<size_t>(n - done, SSIZE_MAX));
      if (r > 0) {
        done += static_cast<size_t>(r);
        continue;
      }
      if (r == 0) break;
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;  // a short write
      *written = done;
      return transferError(handle, errno);
    }
    *written = done;
    return Status::success();
  }

  Status seekEnd(Handle handle) override {
    if (lseek(handle, 0, SEEK_END) < 0 && errno != ESPIPE) return statusFromErrno(errno);
    return Status::success();
  }

  Status close(Handle handle) override {
    // On Linux the descriptor is free after close() even when it fails, and
    // EINTR must not be retried.
    noteWhetherReadsMayWait(handle, false);
    if (::close(handle) != 0 && errno != EINTR) return statusFromErrno(errno);
    return Status::success();
  }

  Status deviceInfo(Handle handle, DeviceInfo* info) override {
    struct stat st;
    if (fstat(handle, &st) != 0) return statusFromErrno(errno);
    *info = DeviceInfo{};
    if (S_ISCHR(st.st_mode)) {
      info->characterDevice = true;
      info->consoleInput = info->consoleOutput = isControllingTerminal(handle);
    }
    return Status::success();
  }

 private:
  static Status cutAtPosition(Handle handle) {
    struct stat info;
    if (fstat(handle, &info) != 0) return statusFromErrno(errno);
    if (!S_ISREG(info.st_mode)) return Status::success();
    if ((fcntl(handle, F_GETFL) & O_ACCMODE) == O_RDONLY) {
      return Status::dosError(dos::kAccessDenied);
    }
    off_t position = lseek(handle, 0, SEEK_CUR);
    if (position < 0) return statusFromErrno(errno);
    // A file that ends here already is left alone: on ext4 a cut to length
    // zero makes the close write the whole file out and wait for it, which
    // for a large table costs more than all of the conversion.
    if (info.st_size == position) return Status::success();
    int r;
    do {
      r = ftruncate(handle, position);
    } while (r != 0 && errno == EINTR);
    if (r != 0) return transferError(handle, errno);
    return Status::success();
  }
};

}  // namespace

Files& posixFiles() {
  static PosixFiles* files = [] {
    struct sigaction current;
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      signal(SIGXFSZ, SIG_IGN);
    }
    return new PosixFiles;
  }();
  return *files;
}

}  // namespace rp
