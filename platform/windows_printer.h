// The standard printer of the Windows machine: the file or device named by
// the environment variable LPT1, else the device LPT1.
//
// It is opened on the first write that has bytes, for appending, and kept
// open until the printer goes. A file named in LPT1 that does not exist is
// created, so that printing to a file needs no set-up; the device LPT1 is
// only opened. An LPT1 that is set but empty counts as not set. When the
// open fails, the next write tries again: a printer may be switched on in
// between.
//
// No write waits without end: each is overlapped and given up once the
// printer has taken no byte for kNotReadyMs. A printer that is not ready is
// the critical error "not ready" (of a character device): a pipe with no
// reader (broken, closing, not connected, or every instance busy) and a
// printer that takes nothing for kNotReadyMs (a pipe whose reader does not
// read, a device that is off line). Bytes that the printer does not take for
// another reason (a full disk under a file) are the critical error "write
// fault"; any other failure is the system's error (statusFromWindowsError).
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/platform.h"

namespace rp {

class WindowsPrinter final : public Printer {
 public:
  static constexpr DWORD kNotReadyMs = 5000;

  WindowsPrinter() = default;
  ~WindowsPrinter() override;
  WindowsPrinter(const WindowsPrinter&) = delete;
  WindowsPrinter& operator=(const WindowsPrinter&) = delete;

  Status write(std::string_view bytes) override;

 private:
  Status open();
  // Writes at most one piece of bytes; *taken is what the printer took.
  Status writePiece(std::string_view bytes, ULONGLONG lastTaken, DWORD* taken);

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  HANDLE written_ = nullptr;  // the event of the overlapped write
};

}  // namespace rp
