// Waiting on descriptors that may be terminals or other devices.
#pragma once

namespace rp {

// Waits until one of fds[0, count) has input (or its end, or an error) and
// sets ready[i] for each that has; waits at most timeoutMs, or without end
// for -1. Returns the number of ready descriptors, 0 when the time ran out,
// or -1 with errno set (EINTR when a signal came). poll(2) where it works
// on terminals; select(2) where it does not (macOS), which takes
// descriptors below FD_SETSIZE only.
int waitForInput(const int* fds, bool* ready, int count, int timeoutMs);

// Waits, as waitForInput() does, until fd takes output (or has an error).
int waitForOutput(int fd, int timeoutMs);

}  // namespace rp
