#include "platform/posix_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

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
  std::atomic<bool> reader{false};

  std::mutex reportLock;
  std::condition_variable reportArrived;
  bool reportExpected = false;  // guarded by reportLock
  bool reportReady = false;
  int reportRow = 0, reportColumn = 0;
  std::atomic<bool> expectingReport{false};
};

State& state() {
  static State s;
  return s;
}

// Decimal digits of value (0 to 9999) at out; returns the end.
char* putNumber(int value, char* out) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && n < 8);
  while (n > 0) *out++ = digits[--n];
  return out;
}

}  // namespace

int fd() {
  State& s = state();
  int current = s.fd.load();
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
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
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
  if (region) {
    // DECSTBM homes the cursor: save and restore it around the reset.
    static constexpr std::string_view kNoRegion =
        "\0337"    // save the cursor
        "\033[r"   // scrolling region: the whole screen
        "\0338";   // back to the saved cursor
    writeAll(tty, kNoRegion);
  }
  if (region || hidden) {
    static constexpr std::string_view kVisible =
        "\033[0m"     // normal attributes
        "\033[?25h";  // cursor visible
    writeAll(tty, kVisible);
  }
  errno = saved;
}

void resume() {
  State& s = state();
  int tty = s.fd.load();
  if (tty < 0) return;
  int saved = errno;
  bool raw = s.rawMode.load();
  if (raw) ::tcsetattr(tty, TCSANOW, &s.raw);
  char out[32];
  char* end = out;
  int top = s.regionTop.load();
  int bottom = s.regionBottom.load();
  bool region = top > 0 && bottom >= top;
  if (region) {
    *end++ = '\033';
    *end++ = '[';
    end = putNumber(top, end);
    *end++ = ';';
    end = putNumber(bottom, end);
    *end++ = 'r';
  }
  bool hidden = s.cursorHidden.load();
  if (hidden) {
    for (char c : std::string_view("\033[?25l")) *end++ = c;
  }
  writeAll(tty, std::string_view(out, static_cast<size_t>(end - out)));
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

void setReaderRunning(bool running) { state().reader.store(running); }
bool readerRunning() { return state().reader.load(); }

void expectCursorReport() {
  State& s = state();
  std::lock_guard<std::mutex> hold(s.reportLock);
  s.reportExpected = true;
  s.reportReady = false;
  s.expectingReport.store(true);
}

bool cursorReportExpected() { return state().expectingReport.load(); }

void postCursorReport(int row, int column) {
  State& s = state();
  {
    std::lock_guard<std::mutex> hold(s.reportLock);
    if (!s.reportExpected) return;
    s.reportExpected = false;
    s.expectingReport.store(false);
    s.reportReady = true;
    s.reportRow = row;
    s.reportColumn = column;
  }
  s.reportArrived.notify_all();
}

bool waitForCursorReport(int timeoutMs, int* row, int* column) {
  State& s = state();
  std::unique_lock<std::mutex> hold(s.reportLock);
  bool ready = s.reportArrived.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                        [&s] { return s.reportReady; });
  s.reportExpected = false;
  s.expectingReport.store(false);
  if (!ready) return false;
  s.reportReady = false;
  *row = s.reportRow;
  *column = s.reportColumn;
  return true;
}

}  // namespace rp::terminal
