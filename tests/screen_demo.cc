// A small program on the host's machine for the terminal tests: it starts the
// way ruleport does (faults, screen state, hidden cursor, keyboard), writes
// through the screen writer and the console, and ends the way ruleport ends.
//
//   screen_demo [MODE]
//
// MODE: "end" (the default) ends after the output; "wait" waits for a key
// first (Ctrl+C ends with status 1); "keys" shows what each key is, up to
// a "q"; "copy" hands the display to the
// interpreter for "copy demo.src demo.dst" and goes on where it left the
// cursor; "crash" ends by SIGSEGV (an access violation on Windows); "divide" divides by zero and "overflow"
// overflows the stack, which the fault handler ends with status 1. Every
// end but the crash writes a console line last.
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <csignal>
#include <string>
#include <string_view>

#include "driver/run.h"
#include "platform/host_machine.h"
#include "textio/screen_writer.h"
#include "textio/text_io.h"

namespace {

// What the key handler saw, kept in atomics only as the handler must.
struct Keys {
  static constexpr int kKept = 64;
  std::atomic<int> typed{0};
  std::atomic<bool> breakPressed{false};
  std::atomic<uint16_t> seen[kKept] = {};  // key | ctrl 0x100 | alt 0x200 | first byte << 10
};

bool onKey(void* context, const rp::KeyEvent& event) {
  auto* keys = static_cast<Keys*>(context);
  int n = keys->typed.load();
  if (n < Keys::kKept) {
    unsigned first = event.bytes.empty() ? 0 : static_cast<unsigned char>(event.bytes[0]) & 0x3F;
    keys->seen[n].store(static_cast<uint16_t>(static_cast<unsigned>(event.key) |
                                              (event.ctrl ? 0x100 : 0) | (event.alt ? 0x200 : 0) |
                                              (first << 10)));
  }
  if (event.key == rp::Key::kBreak && event.ctrl && !event.alt) {
    keys->breakPressed.store(true);
    return false;
  }
  keys->typed.fetch_add(1);
  return true;
}

// "Insert ctrl", "Other alt", ... for a kept key.
std::string describe(uint16_t seen) {
  static const char* const kNames[] = {"Other", "Break", "NumLock", "PrintScreen", "Insert",
                                       "F9", "CapsLock", "ScrollLock", "Shift", "Ctrl", "Alt"};
  std::string text = kNames[seen & 0xFF];
  if (seen & 0x100) text += " ctrl";
  if (seen & 0x200) text += " alt";
  return text;
}

rp::TextIo* gProcess = nullptr;

[[noreturn]] void end(rp::TextIo& p, int status) {
  p.machine.display.showCursor(rp::Display::CursorShape{});
  p.machine.keyboard.disarm();
  p.machine.host.putBackFaults();
  p.machine.host.exitProcess(status);
}

void onFault(rp::Fault fault) {
  rp::TextIo& p = *gProcess;
  p.machine.console.write(fault == rp::Fault::kDivideError ? "\r\ndivide error\r\n"
                                                            : "\r\nstack overflow\r\n");
  end(p, 1);
}

// Runs on until the stack is gone (limit is never reached).
int deeper(int n, int limit) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(n);
  if (n == limit) return frame[0];
  return deeper(n + 1, limit) + frame[0];
}

// A real division by zero, also in a build that checks for undefined
// behaviour, so that the processor's fault is what ends it.
__attribute__((noinline, no_sanitize("integer-divide-by-zero"))) int divide(int dividend, int divisor) {
  return dividend / divisor;
}

// Ends the way a fault that no handler takes ends the program.
[[noreturn]] void crash() {
#ifdef _WIN32
  RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
#else
  std::raise(SIGSEGV);
#endif
  std::abort();
}

// The interpreter call as the program makes it.
void copy(rp::TextIo& p, Keys& keys) {
  rp::ScreenState& s = p.screen;
  p.machine.keyboard.disarm();
  p.machine.display.setCursor(s.cursorRow, s.cursorColumn);
  p.machine.display.release();
  int status = 0;
  p.machine.host.execute(std::nullopt, "copy demo.src demo.dst", &status);
  p.machine.keyboard.arm(onKey, &keys);
  p.machine.display.readCursor(&s.cursorRow, &s.cursorColumn);
  p.machine.display.takeBack(s.areaTop, s.areaBottom);
  p.machine.display.hideCursor();
  if (s.cursorRow > s.areaBottom) rp::writeScreenLineEnd(p);
  rp::writeToScreen(p, "after the copy, status " + std::to_string(status));
}

void line(rp::TextIo& p, std::string_view text) {
  rp::writeToScreen(p, text);
  rp::writeScreenLineEnd(p);
}

}  // namespace

int main(int argc, char** argv) {
  static rp::TextIo p(rp::hostMachine(argc, argv));
  gProcess = &p;
  std::string_view mode = argc > 1 ? argv[1] : "end";
  Keys keys;
  p.machine.host.takeOverFaults(onFault);
  rp::readScreenState(p);
  p.machine.display.hideCursor();
  p.machine.keyboard.arm(onKey, &keys);

  rp::clearScreen(p);
  rp::Display& display = p.machine.display;
  display.putCells(p.screen.screenRows, 1, "last row stays", p.screen.attribute);
  // More lines than the text area holds: it scrolls, the last row does not.
  for (int i = 1; i <= p.screen.areaBottom + 5; ++i) line(p, "line " + std::to_string(i));
  line(p, "Gr\x81\xE1" "e \x84\x94\x81 \x8E\x99\x9A");  // German letters in code page 437
  line(p, "\x01\x02\x03\x7F");                         // display symbols of control bytes
  rp::writeToScreen(p, std::string(static_cast<size_t>(p.screen.screenWidth) + 5, '*'));

  if (mode == "wait") {
    rp::writeToScreen(p, "waiting");
    while (keys.typed.load() == 0 && !keys.breakPressed.load()) {
      p.machine.keyboard.waitForKeyEvent();
    }
    if (keys.breakPressed.load()) {
      p.machine.console.write("*Unterbrochen*");
      end(p, 1);
    }
    p.machine.keyboard.readKey();
    rp::writeToScreen(p, " key read");
  } else if (mode == "keys") {
    // Shows each key until a "q" comes.
    rp::writeScreenLineEnd(p);
    rp::writeToScreen(p, "keys:");
    int shown = 0;
    for (;;) {
      p.machine.keyboard.waitForKeyEvent();
      int n = std::min(keys.typed.load(), static_cast<int>(Keys::kKept));
      bool quit = false;
      for (; shown < n; ++shown) {
        uint16_t seen = keys.seen[shown].load();
        rp::writeToScreen(p, " " + describe(seen));
        quit = quit || (seen >> 10) == ('q' & 0x3F);
      }
      if (quit || keys.breakPressed.load()) break;
    }
  } else if (mode == "copy") {
    rp::writeScreenLineEnd(p);
    copy(p, keys);
  } else if (mode == "overflow") {
    deeper(0, -1);
  } else if (mode == "crash") {
    p.machine.display.flush();
    crash();
  } else if (mode == "divide") {
    volatile int zero = 0;
    volatile int quotient = divide(7, zero);
    (void)quotient;
  }
  // The system's own output goes on behind the screen writer's.
  p.machine.console.write("\r\nDatei bereits ge\x94" "ffnet\r\n");
  end(p, 0);
}
