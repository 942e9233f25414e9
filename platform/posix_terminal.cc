#include "platform/posix_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "platform/posix_end_signals.h"
#include "platform/posix_wait.h"
#include "platform/vt_sequences.h"

namespace rp::terminal {
namespace {

// Everything that restore() and resume() read is set before the change it
// describes is sent, and read with plain atomic loads, so that a signal
// handler sees a consistent enough picture: at worst it undoes a change that
// was about to be made.
struct State {
  std::atomic<int> fd{-2};  // -2: not opened yet
  termios original{};
  termios raw{};
  std::atomic<bool> haveOriginal{false};
  std::atomic<bool> rawMode{false};
  std::atomic<int> regionTop{0};
  std::atomic<int> regionBottom{0};
  std::atomic<bool> cursorHidden{false};
  std::atomic<bool> redraw{false};
};

State& state() {
  static State s;
  return s;
}

// Sequences put together on the stack, for one write that a signal handler
// may make.
class Sequences {
 public:
  Sequences& operator<<(std::string_view piece) {
    for (char c : piece) {
      if (size_ < sizeof bytes_) bytes_[size_++] = c;
    }
    return *this;
  }
  // Decimal digits of value (0 to 9999).
  Sequences& operator<<(int value) {
    char digits[8];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && n < 8);
    while (n > 0) *this << std::string_view(&digits[--n], 1);
    return *this;
  }
  std::string_view bytes() const { return {bytes_, size_}; }

 private:
  char bytes_[64];
  size_t size_ = 0;
};

// A pipe, a FIFO or a socket: a write there can wait for its reader for as
// long as the reader likes.
bool waitsForAReader(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode));
}

// A pipe or a socket may lead to another program of a pipeline that has
// the terminal (a pager): the terminal is then left to it.
bool outputToAnotherProgram() { return waitsForAReader(STDOUT_FILENO); }

long long nowMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// When a wait for room first saw a request to end; -1 before.
std::atomic<long long> gRequestSeenMs{-1};

// Waits until fd takes more: for as long as it takes before any request to
// end, and until kEndGraceMs after the first wait that saw one. False when
// that time is up.
bool waitForRoom(int fd) {
  for (;;) {
    int timeoutMs = -1;
    if (end_signals::signalled()) {
      const long long now = nowMs();
      long long seen = gRequestSeenMs.load();
      if (seen < 0) {
        gRequestSeenMs.compare_exchange_strong(seen, now);
        seen = gRequestSeenMs.load();
      }
      const long long left = seen + kEndGraceMs - now;
      if (left <= 0) return false;
      timeoutMs = static_cast<int>(left);
    }
    const int ready = waitForOutput(fd, timeoutMs);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return true;  // the write says what it is
  }
}

}  // namespace

int fd() {
  State& s = state();
  int current = s.fd.load();
  if (current == -2 && outputToAnotherProgram()) {
    s.fd.store(-1);
    return -1;
  }
  if (current == -2) {
    int opened;
    do {
      opened = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    } while (opened < 0 && errno == EINTR);
    if (opened >= 0 && !::isatty(opened)) {
      ::close(opened);
      opened = -1;
    }
    s.fd.store(opened < 0 ? -1 : opened);
    current = s.fd.load();
  }
  return current;
}

void writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  const bool toAReader = left > 0 && waitsForAReader(fd);
  while (left > 0) {
    size_t piece = left;
    if (toAReader) {
      // With room for PIPE_BUF bytes, a write of that much never waits.
      if (!waitForRoom(fd)) return;
      piece = std::min<size_t>(left, PIPE_BUF);
    }
    ssize_t n = ::write(fd, p, piece);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A descriptor that came non-blocking: wait until it takes more.
        if (!waitForRoom(fd)) return;
        continue;
      }
      return;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

bool enterRawMode() {
  State& s = state();
  int tty = fd();
  if (tty < 0) return false;
  // A background job leaves the terminal to the foreground: changing its
  // mode would change the shell's, and reading it would stop the process.
  if (::tcgetpgrp(tty) != ::getpgrp()) return false;
  if (!s.haveOriginal.load()) {
    if (::tcgetattr(tty, &s.original) != 0) return false;
    s.raw = s.original;
    s.raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
    s.raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    s.raw.c_cc[VMIN] = 1;
    s.raw.c_cc[VTIME] = 0;
    s.haveOriginal.store(true);
  }
  s.rawMode.store(true);
  while (::tcsetattr(tty, TCSADRAIN, &s.raw) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void leaveRawMode() {
  State& s = state();
  if (!s.rawMode.load()) return;
  int tty = fd();
  while (::tcsetattr(tty, TCSADRAIN, &s.original) != 0 && errno == EINTR) {
  }
  s.rawMode.store(false);
}

void dropInput() {
  int tty = fd();
  // Only the foreground may: a background job would be stopped for it.
  if (tty < 0 || ::tcgetpgrp(tty) != ::getpgrp()) return;
  while (::tcflush(tty, TCIFLUSH) != 0 && errno == EINTR) {
  }
}

void noteRegion(int top, int bottom) {
  state().regionBottom.store(bottom);
  state().regionTop.store(top);
}

void noteCursorHidden(bool hidden) { state().cursorHidden.store(hidden); }

void restore() {
  State& s = state();
  int tty = s.fd.load();
  if (tty < 0) return;
  int saved = errno;
  if (s.rawMode.load() && s.haveOriginal.load()) ::tcsetattr(tty, TCSANOW, &s.original);
  bool region = s.regionTop.load() > 0;
  bool hidden = s.cursorHidden.load();
  Sequences out;
  if (region) out << vt::kSaveCursor << vt::kWholeScreenRegion << vt::kRestoreCursor;
  if (region || hidden) out << vt::kNormalAttributes << vt::kShowCursor;
  writeAll(tty, out.bytes());
  errno = saved;
}

void resume() {
  State& s = state();
  int tty = s.fd.load();
  if (tty < 0) return;
  int saved = errno;
  bool raw = s.rawMode.load();
  if (raw) ::tcsetattr(tty, TCSANOW, &s.raw);
  Sequences out;
  int top = s.regionTop.load();
  int bottom = s.regionBottom.load();
  bool region = top > 0 && bottom >= top;
  if (region) out << vt::kRegionStart << top << ";" << bottom << vt::kRegionEnd;
  bool hidden = s.cursorHidden.load();
  if (hidden) out << vt::kHideCursor;
  writeAll(tty, out.bytes());
  // Only a terminal that the program held shows its picture; one handed
  // to the interpreter shows the interpreter's.
  if (raw || region || hidden) s.redraw.store(true);
  errno = saved;
}

bool takeRedrawRequest() {
  State& s = state();
  if (!s.redraw.load(std::memory_order_relaxed)) return false;
  return s.redraw.exchange(false);
}

}  // namespace rp::terminal
