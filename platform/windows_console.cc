// Direct console output to standard output.
//
// To a console the bytes are shown as their code page 437 glyphs, the
// display's (BEL, BS, TAB, LF and CR still act), written with WriteConsoleW; to
// anything else (a file, a pipe, NUL) they go out unchanged with WriteFile,
// waited for when a pipe in no-wait mode is full (windows_write_all.h).
// Bytes are collected and sent when the buffer is full, at flush(), and
// before the display, the interpreter or the end write anything.
#include <cstring>
#include <string>

#include "platform/windows_glyphs.h"
#include "platform/windows_machine.h"
#include "platform/windows_write_all.h"

namespace rp {
namespace {

// Shows bytes on the console h as the display's glyphs (windows_glyphs.h);
// BEL, BS, TAB, LF and CR act.
void writeGlyphs(HANDLE h, std::string_view bytes) {
  const wchar_t* glyphs = cp437WideGlyphs();
  std::wstring wide(bytes.size(), L'\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const bool acts = byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D;
    wide[i] = acts ? static_cast<wchar_t>(byte) : glyphs[byte];
  }
  const int n = static_cast<int>(wide.size());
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
      writeAllToHandle(out_, buffer_, n);  // a failed write ends it silently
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

bool console::outputIsPipe() {
  static const bool pipe = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE;
  return pipe;
}

}  // namespace rp
