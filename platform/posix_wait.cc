/*
 * Waits on descriptors with poll() or select(), chosen at compile time, and hands the call's
 * result straight on, so a wait cut short by a signal is left to the caller.
 */
#include "platform/posix_wait.h"

#include <errno.h>
#include <poll.h>
#include <sys/select.h>

namespace rp {
namespace {

#if !RULEPORT_HAVE_TERMINAL_POLL
// Splits milliseconds for select(): 1500 becomes 1 second and 500000 microseconds. A negative
// timeout gives a null pointer, which select() takes as no limit.
timeval* limit(int timeoutMs, timeval* t) {
  if (timeoutMs < 0) return nullptr;
  *t = timeval{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  return t;
}
#endif

}  // namespace

int waitForInput(const int* fds, bool* ready, int count, int timeoutMs) {
  constexpr int kMostDescriptors = 8;
  if (count < 0 || count > kMostDescriptors) {
    errno = EINVAL;
    return -1;
  }
#if RULEPORT_HAVE_TERMINAL_POLL
  pollfd polled[kMostDescriptors];
  for (int i = 0; i < count; ++i) polled[i] = pollfd{fds[i], POLLIN, 0};
  const int n = ::poll(polled, static_cast<nfds_t>(count), timeoutMs);
  for (int i = 0; i < count; ++i) ready[i] = n > 0 && polled[i].revents != 0;
  return n;
#else
  fd_set readable;
  FD_ZERO(&readable);
  int highest = -1;
  for (int i = 0; i < count; ++i) {
    // FD_SET outside this range would write past the set. On this return ready keeps what the
    // caller had in it.
    if (fds[i] < 0 || fds[i] >= FD_SETSIZE) {
      errno = EBADF;
      return -1;
    }
    FD_SET(fds[i], &readable);
    if (fds[i] > highest) highest = fds[i];
  }
  timeval t;
  const int n = ::select(highest + 1, &readable, nullptr, nullptr, limit(timeoutMs, &t));
  // After a failed select() the set's content is unspecified, so n is tested first.
  for (int i = 0; i < count; ++i) ready[i] = n > 0 && FD_ISSET(fds[i], &readable);
  return n;
#endif
}

int waitForOutput(int fd, int timeoutMs) {
#if RULEPORT_HAVE_TERMINAL_POLL
  pollfd ready{fd, POLLOUT, 0};
  return ::poll(&ready, 1, timeoutMs);
#else
  if (fd < 0 || fd >= FD_SETSIZE) {
    errno = EBADF;
    return -1;
  }
  fd_set writable;
  FD_ZERO(&writable);
  FD_SET(fd, &writable);
  timeval t;
  return ::select(fd + 1, nullptr, &writable, nullptr, limit(timeoutMs, &t));
#endif
}

}  // namespace rp
