// The interpreter's messages on Windows: to a console as code page 437
// glyphs (WriteConsoleW), anywhere else as the bytes they are.
#include <windows.h>

#include <string>

#include "platform/cp437.h"
#include "platform/windows_write_all.h"
#include "shell/output.h"

namespace rp::shell {

void writeMessageLine(std::string_view text) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  DWORD mode = 0;
  if (GetConsoleMode(out, &mode)) {
    std::string utf8(kMaxGlyphBytes * text.size(), '\0');
    utf8.resize(static_cast<size_t>(cp437ToUtf8(text, utf8.data()) - utf8.data()));
    utf8 += "\r\n";
    std::wstring wide(utf8.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    DWORD put = 0;
    WriteConsoleW(out, wide.data(), static_cast<DWORD>(n), &put, nullptr);
    return;
  }
  std::string line(text);
  line += "\r\n";
  writeAllToHandle(out, line.data(), line.size());
}

}  // namespace rp::shell
