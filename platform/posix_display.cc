// The display on the controlling terminal.
//
// The cells and their escape sequences are collected by a VtScreen and sent
// in large pieces: when its buffer is full, at flush(), before the console
// writes, before the keyboard waits, when the display is released and at the
// end, and at the first call that finds 30 ms or more passed since the last
// piece was sent (checked with the coarse monotonic clock, one vDSO call per
// display call, not per byte). So progress marks are seen to move while a run
// of writes costs one write(2) per 30 ms at most.
//
// The scrolling region is set by the first scroll of the text area (and by
// takeBack()) and kept until the console writes, release() or the end: the
// system's own output scrolls the whole screen, as on the PC. The cursor is hidden from
// hideCursor() until showCursor(), release() or the end. The cursor shape is
// the terminal's own: it is neither read nor changed. The size is read once,
// at the start (at least 2 rows, at most 4096 rows and columns).
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/posix_cursor_reports.h"
#include "platform/posix_plain_display.h"
#include "platform/posix_terminal.h"
#include "platform/posix_wait.h"
#include "platform/vt_screen.h"
#include "platform/vt_sequences.h"

namespace rp {
namespace {

constexpr long kFlushIntervalNs = 30'000'000;
constexpr int kCursorReportTimeoutMs = 200;
constexpr int kMaxSide = 4096;

// A clock of a few milliseconds' resolution is enough, and cheap.
#if RULEPORT_HAVE_COARSE_CLOCK
constexpr clockid_t kClock = CLOCK_MONOTONIC_COARSE;
#else
constexpr clockid_t kClock = CLOCK_MONOTONIC;
#endif

long nowNs() {
  timespec t;
  clock_gettime(kClock, &t);
  return t.tv_sec * 1'000'000'000L + t.tv_nsec;
}

// Parses "ESC [ row ; column R" at the end of bytes; true when found.
bool parseReport(std::string_view bytes, int* row, int* column) {
  size_t start = bytes.rfind("\033[");
  if (start == std::string_view::npos || bytes.empty() || bytes.back() != 'R') return false;
  int values[2] = {0, 0};
  int which = 0;
  for (size_t i = start + 2; i + 1 < bytes.size(); ++i) {
    char c = bytes[i];
    if (c == ';' && which == 0) {
      which = 1;
    } else if (c >= '0' && c <= '9' && values[which] < 100000) {
      values[which] = values[which] * 10 + (c - '0');
    } else {
      return false;
    }
  }
  if (which != 1 || values[0] < 1 || values[1] < 1) return false;
  *row = values[0];
  *column = values[1];
  return true;
}

class PosixDisplay final : public Display {
 public:
  PosixDisplay() : fd_(terminal::fd()) {
    int columns = 80, rows = 25;
    if (fd_ >= 0) {
      winsize size{};
      if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        // A screen needs a text area and a last row; its cells are kept in
        // memory, so a size no terminal has is cut down.
        columns = std::min<int>(size.ws_col, kMaxSide);
        rows = std::clamp<int>(size.ws_row, 2, kMaxSide);
      }
    }
    screen_ = std::make_unique<VtScreen>(columns, rows, &PosixDisplay::send, this);
  }

  bool present() override { return fd_ >= 0; }
  int columns() override { return screen_->columns(); }
  int rows() override { return screen_->rows(); }

  void putCells(int row, int column, std::string_view bytes, uint8_t attribute) override {
    if (!begin()) return;
    screen_->putCells(row, column, bytes, attribute);
    end();
  }
  void scrollUp(int top, int bottom, uint8_t attribute) override {
    if (!begin()) return;
    // A region is noted before it is sent, and its end after.
    if (top > 1 || bottom < screen_->rows()) terminal::noteRegion(top, bottom);
    screen_->scrollUp(top, bottom, attribute);
    end();
  }
  void clearRows(int top, int bottom, uint8_t attribute) override {
    if (!begin()) return;
    screen_->clearRows(top, bottom, attribute);
    end();
  }
  void bell() override {
    if (!begin()) return;
    screen_->bell();
    end();
  }

  void setCursor(int row, int column) override {
    cursorRow_ = row;
    cursorColumn_ = column;
    cursorMoved_ = true;
  }
  void readCursor(int* row, int* column) override;
  CursorShape cursorShape() override { return CursorShape{}; }
  void hideCursor() override {
    if (!begin()) return;
    terminal::noteCursorHidden(true);
    screen_->hideCursor();
    end();
  }
  void showCursor(CursorShape) override {
    if (!begin()) return;
    screen_->placeCursor(cursorRow_, cursorColumn_);
    screen_->showCursor();
    terminal::noteCursorHidden(false);
    cursorMoved_ = false;
    sendNow();
  }

  void release() override {
    if (!begin()) return;
    if (screen_->regionTop() != 0) screen_->resetRegion();
    screen_->placeCursor(cursorRow_, cursorColumn_);
    screen_->showCursor();
    sendNow();
    terminal::noteRegion(0, 0);
    terminal::noteCursorHidden(false);
    screen_->forgetCursor();
    cursorMoved_ = false;
  }
  void takeBack(int top, int bottom) override {
    if (!begin()) return;
    screen_->forgetCursor();
    terminal::noteRegion(top, bottom);
    screen_->setRegion(top, bottom);
    terminal::noteCursorHidden(true);
    screen_->hideCursor();
    end();
  }
  void flush() override {
    if (fd_ < 0) return;
    redrawIfAsked();
    sendNow();
  }

  // Before the console writes to the terminal.
  void settle() {
    if (fd_ < 0) return;
    redrawIfAsked();
    if (screen_->regionTop() != 0) {
      // The system's own output scrolls the whole screen, as on the PC;
      // the next scroll of the text area sets the region again.
      terminal::flushConsole();
      screen_->resetRegion();
    }
    if (cursorMoved_) {
      terminal::flushConsole();
      screen_->placeCursor(cursorRow_, cursorColumn_);
      cursorMoved_ = false;
    }
    sendNow();
    terminal::noteRegion(0, 0);
    screen_->forgetCursor();
  }

  // The end of the process.
  void finish() {
    if (fd_ < 0) return;
    terminal::flushConsole();
    if (screen_->regionTop() != 0 || screen_->cursorHidden()) {
      if (screen_->regionTop() != 0) screen_->resetRegion();
      screen_->placeCursor(cursorRow_, cursorColumn_);
      if (screen_->cursorHidden()) screen_->showCursor();
    }
    sendNow();
    terminal::noteRegion(0, 0);
    terminal::noteCursorHidden(false);
  }

 private:
  static void send(void* context, std::string_view bytes) {
    auto* self = static_cast<PosixDisplay*>(context);
    terminal::writeAll(self->fd_, bytes);
    self->lastSend_ = nowNs();
  }

  // Before each call that collects: keeps the order with the console and
  // redraws after a stop. False when there is no display.
  bool begin() {
    if (fd_ < 0) return false;
    terminal::flushConsole();
    redrawIfAsked();
    return true;
  }
  // After a stop the terminal shows someone else's picture: ours again,
  // and the cursor back at the cursor data for the system's output.
  void redrawIfAsked() {
    if (!terminal::takeRedrawRequest()) return;
    screen_->redraw();
    cursorMoved_ = true;
  }
  void end() {
    if (screen_->pending() && nowNs() - lastSend_ >= kFlushIntervalNs) screen_->flush();
  }
  void sendNow() { screen_->flush(); }

  int fd_;
  std::unique_ptr<VtScreen> screen_;
  int cursorRow_ = 1, cursorColumn_ = 1;
  bool cursorMoved_ = false;  // the cursor data changed since the terminal's cursor was put there
  long lastSend_ = 0;
};

PosixDisplay& display() {
  static PosixDisplay d;
  return d;
}

// Reads the answer to ESC[6n from the terminal itself, in raw mode for the
// time of the read, with a deadline.
bool readReportDirectly(int fd, int* row, int* column) {
  bool wasRaw = false;
  termios mode{};
  bool haveMode = ::tcgetattr(fd, &mode) == 0;
  if (haveMode) wasRaw = (mode.c_lflag & ICANON) == 0;
  if (!wasRaw && !terminal::enterRawMode()) return false;
  terminal::writeAll(fd, vt::kAskCursorPosition);
  char reply[64];
  size_t got = 0;
  long deadline = nowNs() + kCursorReportTimeoutMs * 1'000'000L;
  bool found = false;
  while (!found && got < sizeof reply) {
    long left = (deadline - nowNs()) / 1'000'000L;
    if (left <= 0) break;
    bool readable = false;
    int ready = waitForInput(&fd, &readable, 1, static_cast<int>(left));
    if (ready < 0) continue;  // EINTR: the deadline still holds
    if (ready == 0) break;
    ssize_t n = ::read(fd, reply + got, 1);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    if (reply[got - 1] == 'R') found = parseReport(std::string_view(reply, got), row, column);
  }
  if (!wasRaw) terminal::leaveRawMode();
  return found;
}

void PosixDisplay::readCursor(int* row, int* column) {
  *row = cursorRow_;
  *column = cursorColumn_;
  if (!begin()) return;
  sendNow();
  screen_->forgetCursor();
  int r = 0, c = 0;
  bool found;
  if (terminal::readerRunning()) {
    terminal::expectCursorReport();
    terminal::writeAll(fd_, vt::kAskCursorPosition);
    found = terminal::waitForCursorReport(kCursorReportTimeoutMs, &r, &c);
  } else {
    found = readReportDirectly(fd_, &r, &c);
  }
  if (!found) return;
  *row = std::clamp(r, 1, screen_->rows());
  *column = std::clamp(c, 1, screen_->columns());
}

// A terminal that takes no control sequences gets the same text as plain
// lines.
bool plain() {
  static const bool takesNone = display().present() && takesNoControls(std::getenv("TERM"));
  return takesNone;
}

}  // namespace

Display& posixDisplay() {
  if (plain()) return posixPlainDisplay(terminal::fd(), display().columns(), display().rows());
  return display();
}

namespace terminal {
void settleDisplay() { plain() ? settlePlainDisplay() : display().settle(); }
void finishDisplay() { plain() ? finishPlainDisplay() : display().finish(); }
}  // namespace terminal

}  // namespace rp
