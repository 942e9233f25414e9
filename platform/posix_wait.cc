#include "platform/posix_wait.h"

#include <errno.h>
#include <poll.h>
#include <sys/select.h>

namespace rp {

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
    if (fds[i] < 0 || fds[i] >= FD_SETSIZE) {
      errno = EBADF;
      return -1;
    }
    FD_SET(fds[i], &readable);
    if (fds[i] > highest) highest = fds[i];
  }
  timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  const int n = ::select(highest + 1, &readable, nullptr, nullptr, timeoutMs < 0 ? nullptr : &limit);
  for (int i = 0; i < count; ++i) ready[i] = n > 0 && FD_ISSET(fds[i], &readable);
  return n;
#endif
}

}  // namespace rp
