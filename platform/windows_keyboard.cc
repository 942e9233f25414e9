// The keyboard on Windows: for now no keyboard watch; the continue prompt
// waits for one key record of the console.
#include "platform/windows_machine.h"

namespace rp {
namespace {

class WindowsKeyboard final : public Keyboard {
 public:
  void arm(KeyHandler, void*) override {}
  void disarm() override {}
  void waitForKeyEvent() override { Sleep(50); }
  void clearBuffer() override { FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE)); }
  void readKey() override {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    INPUT_RECORD record;
    DWORD got = 0;
    while (ReadConsoleInputW(in, &record, 1, &got) && got == 1) {
      if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
    }
  }
};

}  // namespace

Keyboard& windowsKeyboard() {
  static WindowsKeyboard keyboard;
  return keyboard;
}

void console::restoreKeyboard() {}

}  // namespace rp
