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
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/posix_errors.h"
#include "platform/posix_machine.h"

namespace rp {
namespace {

class PosixPrinter final : public Printer {
 public:
  Status write(std::string_view bytes) override {
    if (bytes.empty()) return Status::success();
    if (fd_ < 0) {
      Status status = openPrinter();
      if (!status.ok()) return status;
    }
    while (!bytes.empty()) {
      ssize_t r = ::write(fd_, bytes.data(), std::min<size_t>(bytes.size(), SSIZE_MAX));
      if (r > 0) {
        bytes.remove_prefix(static_cast<size_t>(r));
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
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
    int flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | (isNamed ? O_CREAT : 0);
    do {
      fd_ = ::open(isNamed ? named : "/dev/lp0", flags, 0666);
    } while (fd_ < 0 && errno == EINTR);
    return fd_ < 0 ? statusFromErrno(errno) : Status::success();
  }

  int fd_ = -1;
};

}  // namespace

Printer& posixPrinter() {
  static PosixPrinter* printer = new PosixPrinter;
  return *printer;
}

}  // namespace rp
