/*
 * Hands one cursor position from the thread that posts it to the one that waits, through a single
 * mailbox shared by the process. expectCursorReport() opens it, and the first post or the end of
 * the wait closes it; reports outside that span are dropped.
 */
#include "platform/posix_cursor_reports.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rp::terminal {
namespace {

struct Mailbox {
  std::atomic<bool> reader{false};
  std::mutex lock;
  std::condition_variable arrived;
  bool expected = false;  // guarded by lock
  bool ready = false;
  int row = 0, column = 0;
  // Follows expected, so that cursorReportExpected() can look without taking the lock.
  std::atomic<bool> expecting{false};
};

Mailbox& mailbox() {
  static Mailbox m;
  return m;
}

}  // namespace

void setReaderRunning(bool running) { mailbox().reader.store(running); }
bool readerRunning() { return mailbox().reader.load(); }

void expectCursorReport() {
  Mailbox& s = mailbox();
  std::lock_guard<std::mutex> hold(s.lock);
  s.expected = true;
  s.ready = false;
  s.expecting.store(true);
}

bool cursorReportExpected() { return mailbox().expecting.load(); }

void postCursorReport(int row, int column) {
  Mailbox& s = mailbox();
  {
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.expected) return;
    s.expected = false;
    s.expecting.store(false);
    s.ready = true;
    s.row = row;
    s.column = column;
  }
  s.arrived.notify_all();
}

bool waitForCursorReport(int timeoutMs, int* row, int* column) {
  Mailbox& s = mailbox();
  std::unique_lock<std::mutex> hold(s.lock);
  bool ready = s.arrived.wait_for(hold, std::chrono::milliseconds(timeoutMs),
                                  [&s] { return s.ready; });
  // After a timeout this makes postCursorReport() drop a late answer instead of leaving it ready.
  s.expected = false;
  s.expecting.store(false);
  if (!ready) return false;
  s.ready = false;
  *row = s.row;
  *column = s.column;
  return true;
}

}  // namespace rp::terminal
