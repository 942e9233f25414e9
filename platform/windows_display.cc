// The display on Windows: for now a machine without one. Screen output then
// goes to standard output as a byte stream, as it does when redirected.
#include "platform/windows_machine.h"

namespace rp {
namespace {

class WindowsDisplay final : public Display {
 public:
  bool present() override { return false; }
  int columns() override { return 80; }
  int rows() override { return 25; }
  void putCells(int, int, std::string_view, uint8_t) override {}
  void scrollUp(int, int, uint8_t) override {}
  void clearRows(int, int, uint8_t) override {}
  void bell() override {}
  void setCursor(int, int) override {}
  void readCursor(int* row, int* column) override {
    *row = 1;
    *column = 1;
  }
  CursorShape cursorShape() override { return CursorShape{}; }
  void hideCursor() override {}
  void showCursor(CursorShape) override {}
  void release() override {}
  void takeBack(int, int) override {}
  void flush() override {}
};

}  // namespace

Display& windowsDisplay() {
  static WindowsDisplay display;
  return display;
}

void console::settleDisplay() {}
void console::finishDisplay() {}
void console::restoreDisplay() {}

}  // namespace rp
