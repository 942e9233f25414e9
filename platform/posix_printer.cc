// The standard printer: the host file or device named by LPT1, else
// /dev/lp0.
//
// It is opened on the first write that has bytes, for appending, and kept
// open for the rest of the run. A name in LPT1 that does not exist is
// created as a file (mode 0666 under the umask), so that printing to a file
// needs no set-up; /dev/lp0 is never created, only opened. An LPT1 that is
// set but empty counts as not set. When the open fails, the next write
// tries again: a printer may be switched on in between.
//
// Errors are those of statusFromErrno(); bytes that the printer does not
// take (a full disk under a file) are the critical error "write fault".
//
// Nothing here waits without end: the printer is opened and written
// without blocking. A printer that is not ready is the critical error "not
// ready" (of a character device): a FIFO with no reader, at the open or at
// a write after its reader left, and a printer that has taken no byte for
// kNotReadyMs, or whose wait a signal breaks (a request to end, which must
// get through).
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/posix_errors.h"
#include "platform/posix_machine.h"
#include "platform/posix_wait.h"

namespace rp {
namespace {

constexpr long kNotReadyMs = 5000;
const Status kNotReady = Status::criticalError(CriticalError::kDriveNotReady);
constexpr int kWaitSliceMs = 100;

long nowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1'000'000L;
}

class PosixPrinter final : public Printer {
 public:
  Status write(std::string_view bytes) override {
    if (bytes.empty()) return Status::success();
    if (fd_ < 0) {
      Status status = openPrinter();
      if (!status.ok()) return status;
    }
    long lastTaken = nowMs();
    while (!bytes.empty()) {
      ssize_t r = ::write(fd_, bytes.data(), std::min<size_t>(bytes.size(), SSIZE_MAX));
      if (r > 0) {
        bytes.remove_prefix(static_cast<size_t>(r));
        lastTaken = nowMs();
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        if (!waitUntilTaking(lastTaken)) return kNotReady;
        continue;
      }
      if (r < 0 && errno == EPIPE) return kNotReady;
      if (r == 0 || errno == ENOSPC || errno == EDQUOT || errno == EFBIG) {
        return Status::criticalError(CriticalError::kWriteFault);
      }
      return statusFromErrno(errno);
    }
    return Status::success();
  }

 private:
  Status openPrinter() {
    const char* named = std::getenv("LPT1");
    bool isNamed = named != nullptr && *named != '\0';
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (isNamed ? O_CREAT : 0);
    do {
      fd_ = ::open(isNamed ? named : "/dev/lp0", flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) return Status::success();
    if (errno == ENXIO && isNamed && isFifo(named)) return kNotReady;
    return statusFromErrno(errno);
  }

  static bool isFifo(const char* name) {
    struct stat info;
    return stat(name, &info) == 0 && S_ISFIFO(info.st_mode);
  }

  // Waits in slices until the printer may take bytes again; false once it
  // has taken none for kNotReadyMs since lastTaken, or a signal came.
  bool waitUntilTaking(long lastTaken) const {
    const long left = kNotReadyMs - (nowMs() - lastTaken);
    if (left <= 0) return false;
    const int r = waitForOutput(fd_, static_cast<int>(std::min<long>(left, kWaitSliceMs)));
    return r >= 0 || errno != EINTR;
  }

  int fd_ = -1;
};

}  // namespace

Printer& posixPrinter() {
  static PosixPrinter* printer = new PosixPrinter;
  return *printer;
}

}  // namespace rp
