// The display on the console's screen buffer: the process's console
// whenever it has one, also when standard output goes to a file, but never
// while standard output is a pipe (consoleOutput() below).
//
// Rows and columns count from the top left of the window that is visible at
// the start; its size is the screen's for the whole run (at least 2 rows, at
// most 4096 rows and columns). Where the window is later (after the
// interpreter's output, or a change of the window's size) is read again
// when the display is taken back, when the cursor is read back, and before
// a redraw.
//
// The cells are kept in memory (console_cells.h), read from the console at
// the start and after the interpreter, so that they are always what the
// console shows once a batch is sent. A batch is one ScrollConsoleScreenBufferW
// for all the scrolls of the text area counted (clipped to the area, so the
// rows below it never move), then one WriteConsoleOutputCharacterW and one
// WriteConsoleOutputAttribute for the changed cells (one pair per changed
// row when the window is narrower than the buffer). Clear is
// FillConsoleOutputCharacterW and FillConsoleOutputAttribute. A batch is
// sent at flush(), before the console writes, before the keyboard waits,
// when the display is released and at the end, and at the first call that
// finds 30 ms or more passed since the last batch (one GetTickCount64 per
// call, not per byte). So progress marks are seen to move while a million
// marks cost a few console calls per 30 ms.
//
// The console's own cursor is not moved by the cells: it is put at the
// cursor data before the console writes, when the display is released and
// at the end. While the program runs, the output mode is processed output
// with wrap at the end of a row and without VT processing, so that the
// console's output acts as the PC's; released, and at the end, the console
// has the output mode and the cursor it was found with.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "platform/console_cells.h"
#include "platform/windows_glyphs.h"
#include "platform/windows_machine.h"

namespace rp {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t) && sizeof(WORD) == sizeof(uint16_t));

constexpr ULONGLONG kFlushIntervalMs = 30;
constexpr int kMaxSide = 4096;
// The PC's cursor is counted in the 8 scan lines of a cell, the console's
// in percent of the cell.
constexpr int kScanLines = 8;

// What restoreDisplay() puts back: noted at the start, before anything is
// changed, and read from any thread.
struct Found {
  std::atomic<bool> noted{false};
  HANDLE out = nullptr;
  DWORD mode = 0;
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  // While the cursor is hidden, where the system's output goes on: the
  // cursor data in the buffer, column | row << 16.
  std::atomic<bool> hidden{false};
  std::atomic<uint32_t> cursorData{0};
};
Found gFound;

// The console's screen buffer that the display works on: standard output
// when it is the console, else the process's console (CONOUT$), so that
// output to a file still clears the console; none when standard output is
// a pipe (console::outputIsPipe()) or the process has no console.
HANDLE consoleOutput() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (out != nullptr && out != INVALID_HANDLE_VALUE && GetConsoleMode(out, &mode)) return out;
  if (console::outputIsPipe()) return nullptr;
  HANDLE own = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
  if (own == INVALID_HANDLE_VALUE) return nullptr;
  if (GetConsoleMode(own, &mode)) return own;
  CloseHandle(own);
  return nullptr;
}

DWORD runningMode(DWORD found) {
  DWORD mode = found & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING |
                                           DISABLE_NEWLINE_AUTO_RETURN);
  return mode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;
}

Display::CursorShape shapeOf(DWORD percent) {
  int lines = std::clamp((static_cast<int>(percent) * kScanLines + 50) / 100, 1, kScanLines);
  Display::CursorShape shape;
  shape.start = static_cast<uint8_t>(kScanLines - lines);
  shape.end = kScanLines - 1;
  return shape;
}

DWORD percentOf(Display::CursorShape shape) {
  int lines = std::clamp(shape.end - shape.start + 1, 1, kScanLines);
  return static_cast<DWORD>(lines * 100 / kScanLines);
}

const char16_t* glyphs() { return reinterpret_cast<const char16_t*>(cp437WideGlyphs()); }

struct Window {
  int left = 0, top = 0;  // in the buffer
  int bufferColumns = 80, bufferRows = 25;
};

class WindowsDisplay final : public Display {
 public:
  WindowsDisplay() : WindowsDisplay(consoleOutput()) {}

  bool present() override { return out_ != nullptr; }
  int columns() override { return cells_.columns(); }
  int rows() override { return cells_.rows(); }

  void putCells(int row, int column, std::string_view bytes, uint8_t attribute) override {
    if (!begin()) return;
    cells_.put(row, column, bytes, attribute);
    end();
  }
  void scrollUp(int top, int bottom, uint8_t attribute) override {
    if (!begin()) return;
    if (cells_.scrollWaits(top, bottom, attribute)) send();
    cells_.scrollUp(top, bottom, attribute);
    end();
  }
  void clearRows(int top, int bottom, uint8_t attribute) override {
    if (!begin()) return;
    top = std::max(top, 1);
    bottom = std::min(bottom, rows());
    if (top > bottom) return;
    send();
    cells_.blank(top, bottom, attribute);
    for (int row = top; row <= bottom; ++row) {
      DWORD done = 0;
      auto n = static_cast<DWORD>(columns());
      FillConsoleOutputCharacterW(out_, L' ', n, at(row, 1), &done);
      FillConsoleOutputAttribute(out_, attribute, n, at(row, 1), &done);
    }
  }
  void bell() override {
    if (!begin()) return;
    send();
    DWORD done = 0;
    WriteConsoleW(out_, L"\a", 1, &done, nullptr);
  }

  void setCursor(int row, int column) override {
    cursorRow_ = row;
    cursorColumn_ = column;
    cursorMoved_ = true;
    COORD c = at(std::clamp(row, 1, rows()), std::clamp(column, 1, columns()));
    gFound.cursorData.store(static_cast<uint32_t>(static_cast<uint16_t>(c.X)) |
                            static_cast<uint32_t>(static_cast<uint16_t>(c.Y)) << 16);
  }
  void readCursor(int* row, int* column) override;
  CursorShape cursorShape() override { return shapeOf(found_.dwSize); }
  void hideCursor() override {
    if (out_ == nullptr) return;
    CONSOLE_CURSOR_INFO hidden{found_.dwSize, FALSE};
    SetConsoleCursorInfo(out_, &hidden);
    hidden_ = true;
    gFound.hidden.store(true);
  }
  void showCursor(CursorShape shape) override {
    if (!begin()) return;
    send();
    placeCursor();
    // The shape found at the start is put back exactly.
    bool asFound = percentOf(shape) == percentOf(shapeOf(found_.dwSize));
    CONSOLE_CURSOR_INFO shown{asFound ? found_.dwSize : percentOf(shape), TRUE};
    SetConsoleCursorInfo(out_, &shown);
    hidden_ = false;
    gFound.hidden.store(false);
  }

  void release() override {
    if (!begin()) return;
    send();
    placeCursor();
    showFoundCursor();
    SetConsoleMode(out_, foundMode_);
  }
  void takeBack(int, int) override {
    if (out_ == nullptr) return;
    SetConsoleMode(out_, runningMode(foundMode_));
    readWindow();
  }
  void flush() override {
    if (begin()) send();
  }

  // Before the console writes.
  void settle() {
    if (!begin()) return;
    send();
    if (cursorMoved_) placeCursor();
  }
  // The end of the process.
  void finish() {
    if (out_ == nullptr) return;
    console::flushOutput();
    send();
    if (!hidden_) return;
    placeCursor();
    showFoundCursor();
  }
  void askForRedraw() { redraw_.store(true); }

 private:
  explicit WindowsDisplay(HANDLE out) : out_(out), cells_(sizeOf(out, &window_)) {
    if (out_ == nullptr) return;
    if (!GetConsoleCursorInfo(out_, &found_)) found_ = CONSOLE_CURSOR_INFO{25, TRUE};
    GetConsoleMode(out_, &foundMode_);
    gFound.out = out_;
    gFound.mode = foundMode_;
    gFound.cursor = found_;
    gFound.noted.store(true);
    SetConsoleMode(out_, runningMode(foundMode_));
    readCells();
  }

  // The window's size, and its place in *window; 80 by 25 without a console.
  static ConsoleCells sizeOf(HANDLE out, Window* window) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (out == nullptr || !GetConsoleScreenBufferInfo(out, &info)) return ConsoleCells(80, 25, glyphs());
    const SMALL_RECT& w = info.srWindow;
    *window = Window{w.Left, w.Top, info.dwSize.X, info.dwSize.Y};
    return ConsoleCells(std::clamp(w.Right - w.Left + 1, 1, kMaxSide),
                        std::clamp(w.Bottom - w.Top + 1, 2, kMaxSide), glyphs());
  }

  COORD at(int row, int column) const {
    return COORD{static_cast<SHORT>(window_.left + column - 1),
                 static_cast<SHORT>(window_.top + row - 1)};
  }

  // Before each call that collects: keeps the order with the console.
  bool begin() {
    if (out_ == nullptr) return false;
    console::flushOutput();
    if (redraw_.exchange(false)) {
      readWindow();
      cells_.changeAll();
    }
    return true;
  }
  void end() {
    if (cells_.pending() && GetTickCount64() - lastSend_ >= kFlushIntervalMs) send();
  }

  void send() {
    ConsoleCells::Scroll s = cells_.takeScroll();
    if (s.count > 0) {
      SMALL_RECT moved{static_cast<SHORT>(window_.left), at(s.top + s.count, 1).Y,
                       static_cast<SHORT>(window_.left + columns() - 1), at(s.bottom, 1).Y};
      SMALL_RECT clip{moved.Left, at(s.top, 1).Y, moved.Right, moved.Bottom};
      CHAR_INFO blank{};
      blank.Char.UnicodeChar = L' ';
      blank.Attributes = s.attribute;
      ScrollConsoleScreenBufferW(out_, &moved, &clip, at(s.top, 1), &blank);
    }
    bool wholeRows = window_.left == 0 && columns() == window_.bufferColumns;
    for (const ConsoleCells::Run& run : cells_.takeRuns(wholeRows)) {
      DWORD done = 0;
      auto n = static_cast<DWORD>(run.count);
      COORD where = at(run.row, run.column);
      WriteConsoleOutputCharacterW(out_, reinterpret_cast<const wchar_t*>(cells_.chars() + run.offset),
                                   n, where, &done);
      WriteConsoleOutputAttribute(out_, cells_.attributes() + run.offset, n, where, &done);
    }
    lastSend_ = GetTickCount64();
  }

  // The window's place now; its size stays the screen's.
  void readWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(out_, &info)) return;
    window_ = Window{info.srWindow.Left, info.srWindow.Top, info.dwSize.X, info.dwSize.Y};
  }
  // The cells as the console shows them, so that a batch may rewrite cells
  // that did not change.
  void readCells();

  // The console's cursor at the cursor data. Behind the last column it
  // goes to the start of the next row, as the console's next glyph would;
  // on the buffer's last row the last glyph is written again, so that the
  // console itself wraps and scrolls.
  void placeCursor() {
    int row = std::clamp(cursorRow_, 1, rows());
    int column = std::clamp(cursorColumn_, 1, columns() + 1);
    cursorMoved_ = false;
    if (column <= columns()) {
      SetConsoleCursorPosition(out_, at(row, column));
    } else if (window_.top + row < window_.bufferRows) {
      SetConsoleCursorPosition(out_, at(row + 1, 1));
    } else {
      SetConsoleCursorPosition(out_, at(row, columns()));
      auto last = static_cast<wchar_t>(cells_.charAt(row, columns()));
      DWORD done = 0;
      WriteConsoleW(out_, &last, 1, &done, nullptr);
    }
  }
  void showFoundCursor() {
    CONSOLE_CURSOR_INFO shown{found_.dwSize, TRUE};
    SetConsoleCursorInfo(out_, &shown);
    hidden_ = false;
    gFound.hidden.store(false);
  }

  HANDLE out_;
  Window window_;
  ConsoleCells cells_;
  ULONGLONG lastSend_ = 0;
  CONSOLE_CURSOR_INFO found_{25, TRUE};
  DWORD foundMode_ = 0;
  bool hidden_ = false;
  int cursorRow_ = 1, cursorColumn_ = 1;
  bool cursorMoved_ = false;
  std::atomic<bool> redraw_{false};
};

void WindowsDisplay::readCells() {
  std::vector<wchar_t> chars(static_cast<size_t>(columns()));
  std::vector<WORD> attributes(chars.size());
  for (int row = 1; row <= rows(); ++row) {
    DWORD got = 0, gotAttributes = 0;
    auto n = static_cast<DWORD>(columns());
    if (!ReadConsoleOutputCharacterW(out_, chars.data(), n, at(row, 1), &got) ||
        !ReadConsoleOutputAttribute(out_, attributes.data(), n, at(row, 1), &gotAttributes) ||
        got != n || gotAttributes != n) {
      // Cells that cannot be read (the window reaches past the buffer) are
      // sent whole.
      cells_.changeAll();
      return;
    }
    cells_.load(row, reinterpret_cast<const char16_t*>(chars.data()), attributes.data());
  }
}

WindowsDisplay& display() {
  static WindowsDisplay d;
  return d;
}

void WindowsDisplay::readCursor(int* row, int* column) {
  *row = cursorRow_;
  *column = cursorColumn_;
  if (!begin()) return;
  send();
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out_, &info)) return;
  // The console's output may have moved the window on with its cursor.
  window_ = Window{info.srWindow.Left, info.srWindow.Top, info.dwSize.X, info.dwSize.Y};
  *row = std::clamp(info.dwCursorPosition.Y - window_.top + 1, 1, rows());
  *column = std::clamp(info.dwCursorPosition.X - window_.left + 1, 1, columns());
}

}  // namespace

Display& windowsDisplay() { return display(); }

void console::settleDisplay() { display().settle(); }
void console::finishDisplay() { display().finish(); }
void console::redrawDisplay() { display().askForRedraw(); }

void console::restoreDisplay() {
  if (!gFound.noted.load()) return;
  // Ended while the program held the cursor (an exception): what the
  // system writes next goes on where the program's output stopped.
  if (gFound.hidden.load()) {
    uint32_t at = gFound.cursorData.load();
    SetConsoleCursorPosition(gFound.out, COORD{static_cast<SHORT>(at & 0xFFFF),
                                               static_cast<SHORT>(at >> 16)});
  }
  SetConsoleMode(gFound.out, gFound.mode);
  SetConsoleCursorInfo(gFound.out, &gFound.cursor);
}

}  // namespace rp
