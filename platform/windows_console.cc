// Direct console output to standard output.
//
// To a console the bytes are shown as their code page 437 glyphs (BEL, BS,
// TAB, LF and CR still act), written as UTF-16 with WriteConsoleW; to
// anything else (a file, a pipe, NUL) they go out unchanged with WriteFile.
// Bytes are collected and sent when the buffer is full, at flush(), and
// before the display, the interpreter or the end write anything.
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/windows_machine.h"

namespace rp {
namespace {

// Writes all of bytes to h; errors end the write silently.
void writeAllBytes(HANDLE h, const char* bytes, size_t n) {
  while (n > 0) {
    DWORD put = 0;
    const DWORD piece = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
    if (!WriteFile(h, bytes, piece, &put, nullptr) || put == 0) return;
    bytes += put;
    n -= put;
  }
}

// Shows bytes on the console h as glyphs.
void writeGlyphs(HANDLE h, std::string_view bytes) {
  std::string utf8(kMaxGlyphBytes * bytes.size(), '\0');
  utf8.resize(static_cast<size_t>(cp437ToUtf8KeepingControls(bytes, utf8.data()) - utf8.data()));
  std::wstring wide(utf8.size(), L'\0');
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                    static_cast<int>(wide.size()));
  for (int done = 0; done < n;) {
    DWORD put = 0;
    if (!WriteConsoleW(h, wide.data() + done, static_cast<DWORD>(n - done), &put, nullptr) || put == 0) return;
    done += static_cast<int>(put);
  }
}

class WindowsConsole final : public Console {
 public:
  WindowsConsole() : out_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    DWORD mode = 0;
    toConsole_ = GetConsoleMode(out_, &mode) != 0;
  }

  void write(std::string_view bytes) override {
    if (bytes.empty()) return;
    if (toConsole_ && used_ == 0) console::settleDisplay();
    while (!bytes.empty()) {
      size_t room = sizeof buffer_ - used_;
      if (room == 0) {
        flush();
        continue;
      }
      const std::string_view piece = bytes.substr(0, room);
      std::memcpy(buffer_ + used_, piece.data(), piece.size());
      used_ += piece.size();
      bytes.remove_prefix(piece.size());
    }
  }

  void flush() override {
    if (used_ == 0) return;
    const size_t n = used_;
    used_ = 0;
    if (out_ == nullptr || out_ == INVALID_HANDLE_VALUE) return;
    if (toConsole_) {
      writeGlyphs(out_, std::string_view(buffer_, n));
    } else {
      writeAllBytes(out_, buffer_, n);
    }
  }

 private:
  HANDLE out_;
  bool toConsole_ = false;
  char buffer_[8192];
  size_t used_ = 0;
};

WindowsConsole& theConsole() {
  static WindowsConsole c;
  return c;
}

}  // namespace

Console& windowsConsole() { return theConsole(); }

void console::flushOutput() { theConsole().flush(); }

}  // namespace rp
