// The keyboard on the console's input buffer.
//
// arm() sets the console's input mode without line input, echo or processed
// input (and with window input, for the size events) and starts a reader
// thread. The thread waits on the console's input handle and on a stop
// event, reads the records that are there (PeekConsoleInputW, then
// ReadConsoleInputW of as many), decodes the key
// records (key_record.h), hands each key press to the key handler, and puts
// the keys that the handler passes on into the keyboard buffer. A change of
// the window's size asks the display to draw its cells again. After each
// call of the key handler the wake event wakes waitForKeyEvent().
//
// The console's events come to a control handler, which stays in place
// from the first arm() to the end of the process. Ctrl+C and Ctrl+Break are
// Ctrl+Break for the key handler; while the handler is taken out (the
// interpreter runs, which gets the event itself) they are ignored. The
// close, logoff and shutdown events ask the program to end, as the break
// end, whatever it is doing: the key handler is told twice (a Ctrl+Break
// during a pause only ends the pause), no key is waited for any more, and
// the control handler does not return, since Windows ends the process when
// it does; the main thread closes the files and ends the process first.
// Such an event while the interpreter runs is told when arm() puts the key
// handler back.
//
// The second and later arm() (after the interpreter) first drops what the
// console input holds. Without a console as standard input, or with
// standard output a pipe (whose other end may read the console), there is
// no reader and the console's modes are left as they are; the console's
// events still reach the key handler, so Ctrl+C is still the break. When
// there is no reader, the console is gone or an end was asked for,
// readKey() returns at once, so that the end is never held up by a
// keyboard that is gone or by a request to end.
#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/key_buffer.h"
#include "platform/key_record.h"
#include "platform/windows_machine.h"

namespace rp {
namespace {

static_assert(winkey::kLeftCtrlPressed == LEFT_CTRL_PRESSED &&
              winkey::kRightCtrlPressed == RIGHT_CTRL_PRESSED &&
              winkey::kLeftAltPressed == LEFT_ALT_PRESSED &&
              winkey::kRightAltPressed == RIGHT_ALT_PRESSED);
static_assert(winkey::kShift == VK_SHIFT && winkey::kControl == VK_CONTROL &&
              winkey::kMenu == VK_MENU && winkey::kPause == VK_PAUSE &&
              winkey::kCapital == VK_CAPITAL && winkey::kSnapshot == VK_SNAPSHOT &&
              winkey::kInsert == VK_INSERT && winkey::kF9 == VK_F9 &&
              winkey::kNumLock == VK_NUMLOCK && winkey::kScroll == VK_SCROLL &&
              winkey::kLeftShift == VK_LSHIFT && winkey::kRightShift == VK_RSHIFT &&
              winkey::kLeftControl == VK_LCONTROL && winkey::kRightControl == VK_RCONTROL &&
              winkey::kLeftMenu == VK_LMENU && winkey::kRightMenu == VK_RMENU);

constexpr DWORD kRecordsAtOnce = 32;
constexpr DWORD kIdleWaitMs = 10;
constexpr DWORD kStopWaitMs = 100;

// What the control handler needs, reachable without a lock.
std::atomic<KeyHandler> gHandler{nullptr};
std::atomic<void*> gContext{nullptr};
std::atomic<bool> gNoMoreKeys{false};
std::atomic<bool> gEndAsked{false};  // an end event came while no handler was in place
std::atomic<bool> gReaderRunning{false};
HANDLE gWake = nullptr;
// The input mode found before the first arm(), which restoreKeyboard() puts
// back from any thread.
std::atomic<bool> gModeNoted{false};
HANDLE gIn = nullptr;
DWORD gFoundMode = 0;

// Standard input when it is a console that the keyboard may read: not
// while standard output is a pipe, whose other end may read the console.
HANDLE consoleInput() {
  if (console::outputIsPipe()) return nullptr;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (in == nullptr || in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode)) return nullptr;
  return in;
}

void wake() {
  if (gWake != nullptr) SetEvent(gWake);
}

// Tells the key handler of a request to end: twice, so that a pause ends and
// the break follows.
void tellEnd(KeyHandler handler) {
  KeyEvent event;
  event.key = Key::kBreak;
  event.ctrl = true;
  handler(gContext.load(), event);
  handler(gContext.load(), event);
}

// The thread of the last Ctrl+C or Ctrl+Break event, which
// console::awaitControlEvents() waits for.
std::atomic<HANDLE> gEventThread{nullptr};

void noteEventThread() {
  HANDLE self = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, SYNCHRONIZE,
                       FALSE, 0)) {
    return;
  }
  HANDLE before = gEventThread.exchange(self);
  if (before != nullptr) CloseHandle(before);
}

BOOL WINAPI onControl(DWORD type) {
  KeyHandler handler = gHandler.load();
  if (type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT) {
    noteEventThread();
    if (handler != nullptr) {
      KeyEvent event;
      event.key = Key::kBreak;
      event.ctrl = true;
      handler(gContext.load(), event);
      wake();
    }
    return TRUE;
  }
  if (type != CTRL_CLOSE_EVENT && type != CTRL_LOGOFF_EVENT && type != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  gNoMoreKeys.store(true);
  if (handler != nullptr) {
    tellEnd(handler);
  } else {
    gEndAsked.store(true);
  }
  wake();
  // Windows ends the process when this returns: the main thread ends it
  // first, with every file closed.
  Sleep(INFINITE);
  return TRUE;
}

DWORD runningInputMode(DWORD found) {
  DWORD mode = found & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT |
                                           ENABLE_PROCESSED_INPUT |
                                           ENABLE_VIRTUAL_TERMINAL_INPUT);
  return mode | ENABLE_WINDOW_INPUT;
}

class WindowsKeyboard final : public Keyboard {
 public:
  WindowsKeyboard() : in_(consoleInput()) {
    gWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    done_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }

  void arm(KeyHandler handler, void* context) override {
    gContext.store(context);
    gHandler.store(handler);
    if (armed_) return;
    armed_ = true;
    if (!controlHandlerSet_) controlHandlerSet_ = SetConsoleCtrlHandler(onControl, TRUE) != 0;
    if (gEndAsked.exchange(false)) tellEnd(handler);
    if (gWake != nullptr) ResetEvent(gWake);
    if (in_ == nullptr || stop_ == nullptr || done_ == nullptr || gNoMoreKeys.load()) return;
    if (!gModeNoted.load()) {
      if (!GetConsoleMode(in_, &gFoundMode)) return;
      gIn = in_;
      gModeNoted.store(true);
    } else {
      // Taken back after the interpreter: what was typed meanwhile was the
      // interpreter's, and never acts here.
      FlushConsoleInputBuffer(in_);
    }
    SetConsoleMode(in_, runningInputMode(gFoundMode));
    startReader();
  }

  void disarm() override {
    if (!armed_) return;
    stopReader();
    console::restoreKeyboard();
    gHandler.store(nullptr);
    armed_ = false;
  }

  void waitForKeyEvent() override {
    sendOutput();
    if (gWake != nullptr) WaitForSingleObject(gWake, INFINITE);
  }

  void clearBuffer() override {
    if (in_ != nullptr) FlushConsoleInputBuffer(in_);
    buffer_.clear();
  }

  void readKey() override {
    sendOutput();
    while (!buffer_.take()) {
      if (gNoMoreKeys.load() || !gReaderRunning.load() || gWake == nullptr) return;
      WaitForSingleObject(gWake, INFINITE);
    }
  }

 private:
  static void sendOutput() {
    console::flushOutput();
    windowsDisplay().flush();
  }

  void startReader() {
    ResetEvent(stop_);
    ResetEvent(done_);
    gReaderRunning.store(true);
    reader_ = std::thread([this] { readRecords(); });
  }

  // A read that the clear of the input buffer left waiting for a record
  // that no longer comes is given one: a focus event, which every reader
  // of the console passes over.
  void stopReader() {
    if (!reader_.joinable()) return;
    SetEvent(stop_);
    if (WaitForSingleObject(done_, kStopWaitMs) == WAIT_TIMEOUT) {
      INPUT_RECORD focus{};
      focus.EventType = FOCUS_EVENT;
      focus.Event.FocusEvent.bSetFocus = TRUE;
      DWORD written = 0;
      WriteConsoleInputW(in_, &focus, 1, &written);
    }
    reader_.join();
    gReaderRunning.store(false);
  }

  void deliver(const KEY_EVENT_RECORD& k) {
    KeyRecord record;
    record.keyDown = k.bKeyDown != 0;
    record.repeatCount = k.wRepeatCount;
    record.virtualKey = k.wVirtualKeyCode;
    record.scanCode = k.wVirtualScanCode;
    record.character = static_cast<char16_t>(k.uChar.UnicodeChar);
    record.controlState = k.dwControlKeyState;
    KeyEvent event;
    char bytes[kRecordKeyBytes];
    int presses = decodeKeyRecord(record, &event, bytes);
    for (int i = 0; i < presses; ++i) {
      KeyHandler handler = gHandler.load();
      bool passOn = handler == nullptr || handler(gContext.load(), event);
      if (passOn && !event.bytes.empty()) buffer_.put(event.bytes);
      wake();
    }
  }

  // Reads only records that are there, under the lock that clearBuffer()
  // takes, so that the read never blocks and the stop event is always seen.
  void readRecords() {
    HANDLE waits[2] = {stop_, in_};
    for (;;) {
      DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
      if (which != WAIT_OBJECT_0 + 1) break;  // stopped, or the console is gone
      INPUT_RECORD records[kRecordsAtOnce];
      DWORD waiting = 0, got = 0;
      if (!PeekConsoleInputW(in_, records, kRecordsAtOnce, &waiting)) break;
      if (waiting == 0) {
        // Signalled with nothing to read: no spinning on it.
        Sleep(kIdleWaitMs);
        continue;
      }
      if (!ReadConsoleInputW(in_, records, waiting, &got)) break;
      for (DWORD i = 0; i < got; ++i) {
        if (records[i].EventType == KEY_EVENT) deliver(records[i].Event.KeyEvent);
        if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) console::redrawDisplay();
      }
    }
    if (WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0) {
      // The console is gone.
      gNoMoreKeys.store(true);
      wake();
    }
    gReaderRunning.store(false);
    SetEvent(done_);
  }

  HANDLE in_;
  bool armed_ = false;
  bool controlHandlerSet_ = false;
  HANDLE stop_ = nullptr;
  HANDLE done_ = nullptr;  // set by the reader when it ends
  std::thread reader_;
  KeyBuffer buffer_;
};

}  // namespace

Keyboard& windowsKeyboard() {
  static WindowsKeyboard k;
  return k;
}

void console::awaitControlEvents() {
  constexpr DWORD kEventThreadWaitMs = 1000;
  HANDLE thread = gEventThread.exchange(nullptr);
  if (thread == nullptr) return;
  if (GetThreadId(thread) != GetCurrentThreadId()) WaitForSingleObject(thread, kEventThreadWaitMs);
  CloseHandle(thread);
}

void console::restoreKeyboard() {
  if (gModeNoted.load()) SetConsoleMode(gIn, gFoundMode);
}

}  // namespace rp
