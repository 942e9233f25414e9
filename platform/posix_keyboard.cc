// The keyboard on the controlling terminal.
//
// arm() puts the terminal in raw mode (posix_terminal.h) and starts a reader
// thread. The thread waits in poll(2) on the terminal and on a stop pipe,
// decodes the keys (key_decoder.h; an ESC with nothing after it for 100 ms is
// the Escape key), hands each to the key handler, and puts the keys that the
// handler passes on into the keyboard buffer (key_buffer.h). SIGINT, SIGTERM
// and SIGHUP go to the key handler as Ctrl+Break, from the signal handler
// itself (the key handler touches only atomics). After each call of the key handler a byte in
// the event pipe wakes waitForKeyEvent().
//
// Without a terminal, or in a background job, there is no reader; the
// signals still reach the key handler. When there is no reader, the terminal
// has hung up, or SIGTERM or SIGHUP came, no key is waited for: readKey()
// returns at once, so that the end is never held up by a keyboard that is
// gone or by a request to end.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/key_buffer.h"
#include "platform/key_decoder.h"
#include "platform/posix_cursor_reports.h"
#include "platform/posix_terminal.h"

namespace rp {
namespace {

constexpr int kEscapeWaitMs = 100;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the signal handler needs, reachable without a lock.
std::atomic<KeyHandler> gHandler{nullptr};
std::atomic<void*> gContext{nullptr};
std::atomic<bool> gNoMoreKeys{false};
int gEventPipe[2] = {-1, -1};

void wake() {
  if (gEventPipe[1] < 0) return;
  char byte = 1;
  ssize_t ignored = ::write(gEventPipe[1], &byte, 1);  // full: already awake
  (void)ignored;
}

void drain(int fd) {
  char bytes[64];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
}

void onSignal(int signal) {
  int saved = errno;
  KeyHandler handler = gHandler.load();
  if (handler != nullptr) {
    KeyEvent event;
    event.key = Key::kBreak;
    event.ctrl = true;
    handler(gContext.load(), event);
    // SIGTERM and SIGHUP ask the program to end, whatever it is doing. A
    // Ctrl+Break during a pause only ends the pause, so a second one follows:
    // it finds no pause and requests the break (outside a pause the two
    // count once).
    if (signal != SIGINT) handler(gContext.load(), event);
  }
  if (signal != SIGINT) gNoMoreKeys.store(true);
  wake();
  errno = saved;
}

void makePipe(int fds[2]) {
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
}

static_assert(KeyBuffer::kKeyBytes > kMaxKeyBytes, "a key's bytes fit");

class PosixKeyboard final : public Keyboard {
 public:
  PosixKeyboard() {
    makePipe(gEventPipe);
    makePipe(stopPipe_);
  }

  void arm(KeyHandler handler, void* context) override {
    gContext.store(context);
    gHandler.store(handler);
    if (armed_) return;
    armed_ = true;
    if (gEventPipe[0] >= 0) drain(gEventPipe[0]);
    struct sigaction action{};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &action, &saved_[i]);
    }
    if (terminal::fd() >= 0 && stopPipe_[0] >= 0 && terminal::enterRawMode()) startReader();
  }

  void disarm() override {
    if (!armed_) return;
    stopReader();
    terminal::leaveRawMode();
    for (size_t i = 0; i < std::size(kSignals); ++i) {
      ::sigaction(kSignals[i], &saved_[i], nullptr);
    }
    gHandler.store(nullptr);
    armed_ = false;
  }

  void waitForKeyEvent() override {
    sendOutput();
    waitForWake();
  }

  void clearBuffer() override { buffer_.clear(); }

  void readKey() override {
    sendOutput();
    while (!buffer_.take()) {
      if (gNoMoreKeys.load() || !terminal::readerRunning()) return;
      waitForWake();
    }
  }

 private:
  static void sendOutput() {
    terminal::flushConsole();
    posixDisplay().flush();
  }

  // A signal that breaks the wait without a key (the process went on after
  // a stop) lets the display redraw before the wait goes on.
  static void waitForWake() {
    if (gEventPipe[0] < 0) return;
    pollfd p{gEventPipe[0], POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) sendOutput();
    drain(gEventPipe[0]);
  }

  void startReader() {
    drain(stopPipe_[0]);
    // The thread takes no signals: they reach the main thread, whose waits
    // they interrupt.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    terminal::setReaderRunning(true);
    reader_ = std::thread([this] { readKeys(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  void stopReader() {
    if (!reader_.joinable()) return;
    char byte = 1;
    ssize_t ignored = ::write(stopPipe_[1], &byte, 1);
    (void)ignored;
    reader_.join();
    terminal::setReaderRunning(false);
  }

  void deliver(const DecodedKey& key) {
    if (key.cursorReport && terminal::cursorReportExpected()) {
      terminal::postCursorReport(key.row, key.column);
      return;
    }
    KeyHandler handler = gHandler.load();
    bool passOn = handler == nullptr || handler(gContext.load(), key.event);
    if (passOn && !key.event.bytes.empty()) buffer_.put(key.event.bytes);
    wake();
  }

  void readKeys() {
    int tty = terminal::fd();
    char bytes[256];
    size_t have = 0;
    for (;;) {
      pollfd p[2] = {{tty, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
      int ready = ::poll(p, 2, have > 0 ? kEscapeWaitMs : -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || p[1].revents != 0) break;
      bool atEnd = ready == 0;
      if (!atEnd) {
        ssize_t n = ::read(tty, bytes + have, sizeof bytes - have);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {  // the terminal hung up
          gNoMoreKeys.store(true);
          wake();
          break;
        }
        have += static_cast<size_t>(n);
      }
      size_t used = 0;
      while (used < have) {
        DecodedKey key;
        size_t n = decodeKey(std::string_view(bytes + used, have - used), atEnd, &key);
        if (n == 0) break;
        deliver(key);
        used += n;
      }
      std::memmove(bytes, bytes + used, have - used);
      have -= used;
    }
    terminal::setReaderRunning(false);
  }

  bool armed_ = false;
  struct sigaction saved_[std::size(kSignals)]{};
  int stopPipe_[2] = {-1, -1};
  std::thread reader_;
  KeyBuffer buffer_;
};

}  // namespace

Keyboard& posixKeyboard() {
  static PosixKeyboard k;
  return k;
}

}  // namespace rp
