// The plain display sends what it collects at the same points as the other
// display (a full buffer, flush(), before the console writes, before the
// keyboard waits, release() and the end) and at the first call that finds
// 30 ms or more passed since the last piece was sent, so that progress
// marks are seen to move. It never asks the terminal where its cursor is:
// the cursor data is all it knows.
#include "platform/posix_plain_display.h"

#include <chrono>
#include <cstring>

#include "platform/plain_screen.h"
#include "platform/posix_terminal.h"

namespace rp {
namespace {

constexpr auto kFlushInterval = std::chrono::milliseconds(30);

class PlainDisplay final : public Display {
 public:
  PlainDisplay(int fd, int columns, int rows)
      : fd_(fd), screen_(columns, rows, &PlainDisplay::send, this) {}

  bool present() override { return true; }
  int columns() override { return screen_.columns(); }
  int rows() override { return screen_.rows(); }

  void putCells(int row, int column, std::string_view bytes, uint8_t) override {
    begin();
    screen_.putCells(row, column, bytes);
    end();
  }
  void scrollUp(int top, int bottom, uint8_t) override { screen_.scrollUp(top, bottom); }
  void clearRows(int, int, uint8_t) override {
    begin();
    screen_.clearRows();
  }
  void bell() override {
    begin();
    screen_.bell();
    end();
  }

  void setCursor(int row, int column) override {
    cursorRow_ = row;
    cursorColumn_ = column;
  }
  void readCursor(int* row, int* column) override {
    *row = cursorRow_;
    *column = cursorColumn_;
  }
  CursorShape cursorShape() override { return CursorShape{}; }
  void hideCursor() override {}
  void showCursor(CursorShape) override {}

  void release() override { settle(); }
  void takeBack(int, int) override { screen_.continueAt(cursorRow_, cursorColumn_); }
  void flush() override { screen_.flush(); }

  // Before the console writes, and at the end.
  void settle() {
    terminal::flushConsole();
    terminal::takeRedrawRequest();  // nothing is drawn again
    screen_.endLineBefore(cursorRow_);
    screen_.flush();
  }

 private:
  static void send(void* context, std::string_view bytes) {
    auto* self = static_cast<PlainDisplay*>(context);
    terminal::writeAll(self->fd_, bytes);
    self->lastSend_ = std::chrono::steady_clock::now();
  }
  void begin() {
    terminal::flushConsole();
    terminal::takeRedrawRequest();
  }
  void end() {
    if (screen_.pending() && std::chrono::steady_clock::now() - lastSend_ >= kFlushInterval) {
      screen_.flush();
    }
  }

  int fd_;
  PlainScreen screen_;
  int cursorRow_ = 1, cursorColumn_ = 1;
  std::chrono::steady_clock::time_point lastSend_{};
};

PlainDisplay* made = nullptr;

}  // namespace

bool takesNoControls(const char* term) {
  return term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0;
}

Display& posixPlainDisplay(int fd, int columns, int rows) {
  static PlainDisplay display(fd, columns, rows);
  made = &display;
  return display;
}

namespace terminal {
void settlePlainDisplay() {
  if (made != nullptr) made->settle();
}
void finishPlainDisplay() {
  if (made != nullptr) made->settle();
}
}  // namespace terminal

}  // namespace rp
