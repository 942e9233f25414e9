// The keyboard on the controlling terminal.
//
// arm() puts the terminal in raw mode (posix_terminal.h) and starts a reader
// thread; after a disarm() it first discards what the terminal's input
// holds, since what was typed meanwhile was typed to another program. The
// thread waits on the terminal and on a stop pipe (posix_wait.h), decodes the
// keys (key_decoder.h; an ESC with nothing after it for 100 ms is
// the Escape key), hands each to the key handler, and puts the keys that the
// handler passes on into the keyboard buffer (key_buffer.h). The signals
// that ask the process to end reach the key handler as Ctrl+Break
// (posix_end_signals.h), from the moment the keyboard is made: one that
// comes while the keyboard is not armed goes to the handler at the next
// arm(). After each call of the key handler a byte in the event pipe wakes
// waitForKeyEvent().
//
// The reader's descriptor is non-blocking: another reader of the terminal
// (a pager on the other end of a pipe) may take the bytes that woke the wait,
// and a read that would then wait for the next key would hold up the end,
// which waits for the reader to stop.
//
// Without a terminal, with standard output to a pipe (posix_terminal.h),
// or in a background job, there is no reader; the
// signals still reach the key handler. When there is no reader, the terminal
// has hung up, or a signal asked the process to end, no key is waited for:
// readKey() returns at once, so that the end is never held up by a keyboard
// that is gone or by a request to end.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/key_buffer.h"
#include "platform/key_decoder.h"
#include "platform/posix_cursor_reports.h"
#include "platform/posix_end_signals.h"
#include "platform/posix_terminal.h"
#include "platform/posix_wait.h"

namespace rp {
namespace {

constexpr int kEscapeWaitMs = 100;

// What the reader thread and the end signals' wake need, reachable without
// a lock.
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

// A pipe whose ends are close-on-exec and never block; both -1 when none
// can be had.
void makePipe(int fds[2]) {
#if RULEPORT_HAVE_PIPE2
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fds[0] = fds[1] = -1;
#else
  if (::pipe(fds) != 0) {
    fds[0] = fds[1] = -1;
    return;
  }
  for (int i = 0; i < 2; ++i) {
    const int flags = ::fcntl(fds[i], F_GETFL);
    if (::fcntl(fds[i], F_SETFD, FD_CLOEXEC) != 0 || flags < 0 ||
        ::fcntl(fds[i], F_SETFL, flags | O_NONBLOCK) != 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      fds[0] = fds[1] = -1;
      return;
    }
  }
#endif
}

static_assert(KeyBuffer::kKeyBytes > kMaxKeyBytes, "a key's bytes fit");

class PosixKeyboard final : public Keyboard {
 public:
  PosixKeyboard() {
    makePipe(gEventPipe);
    makePipe(stopPipe_);
    end_signals::install(wake);
  }

  void arm(KeyHandler handler, void* context) override {
    gContext.store(context);
    gHandler.store(handler);
    if (armed_) {
      end_signals::setHandler(handler, context);
      return;
    }
    armed_ = true;
    if (gEventPipe[0] >= 0) drain(gEventPipe[0]);
    const bool raw = terminal::fd() >= 0 && stopPipe_[0] >= 0 && terminal::enterRawMode();
    // What was typed while another program had the keyboard was that
    // program's: none of it acts here.
    if (raw && handedOver_) terminal::dropInput();
    handedOver_ = false;
    end_signals::setHandler(handler, context);
    if (raw) startReader();
  }

  void disarm() override {
    if (!armed_) return;
    // From here on the terminal's signal keys are the next program's.
    end_signals::setHandler(nullptr, nullptr);
    stopReader();
    terminal::leaveRawMode();
    gHandler.store(nullptr);
    handedOver_ = true;
    armed_ = false;
  }

  void waitForKeyEvent() override {
    sendOutput();
    waitForWake();
  }

  // The keys that the terminal holds and the reader has not taken yet go
  // too: a key typed before the call never answers a readKey() after it.
  void clearBuffer() override {
    std::lock_guard<std::mutex> hold(readLock_);
    terminal::dropInput();
    dropRead_ = true;
    buffer_.clear();
  }

  void readKey() override {
    sendOutput();
    while (!buffer_.take()) {
      if (gNoMoreKeys.load() || end_signals::endRequested() || !terminal::readerRunning()) return;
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
    // A descriptor of its own, so that its reads never wait while the
    // display's writes to the terminal still do.
    do {
      readerFd_ = ::open("/dev/tty", O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (readerFd_ < 0 && errno == EINTR);
    if (readerFd_ < 0) return;
    drain(stopPipe_[0]);
    // The thread takes no signals: they reach the main thread, whose waits
    // they interrupt.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    terminal::setReaderRunning(true);
    try {
      reader_ = std::thread([this] { readKeys(); });
    } catch (...) {  // no thread to be had: the keyboard as before, and the caller says so
      pthread_sigmask(SIG_SETMASK, &old, nullptr);
      terminal::setReaderRunning(false);
      ::close(readerFd_);
      readerFd_ = -1;
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  void stopReader() {
    if (!reader_.joinable()) return;
    char byte = 1;
    ssize_t ignored = ::write(stopPipe_[1], &byte, 1);
    (void)ignored;
    reader_.join();
    terminal::setReaderRunning(false);
    ::close(readerFd_);
    readerFd_ = -1;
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
    const int tty = readerFd_;
    char bytes[256];
    size_t have = 0;
    for (;;) {
      const int fds[2] = {tty, stopPipe_[0]};
      bool readable[2] = {false, false};
      int ready = waitForInput(fds, readable, 2, have > 0 ? kEscapeWaitMs : -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || readable[1]) break;
      // What is read goes into the keyboard buffer before clearBuffer()
      // can run, or is dropped by it.
      std::lock_guard<std::mutex> hold(readLock_);
      if (dropRead_) {
        have = 0;
        dropRead_ = false;
      }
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

  std::mutex readLock_;    // held by the reader from a read to its keys in the buffer
  bool dropRead_ = false;  // under readLock_: the reader drops the bytes it holds
  bool armed_ = false;
  bool handedOver_ = false;  // disarmed after an arm: the keys were another program's
  int stopPipe_[2] = {-1, -1};
  int readerFd_ = -1;  // the terminal, non-blocking, while the reader runs
  std::thread reader_;
  KeyBuffer buffer_;
};

}  // namespace

Keyboard& posixKeyboard() {
  static PosixKeyboard k;
  return k;
}

}  // namespace rp
