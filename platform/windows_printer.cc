// The standard printer: the file or device named by the environment
// variable LPT1, else the device LPT1.
//
// It is opened on the first write that has bytes, for appending, and kept
// open for the rest of the run. A file named in LPT1 that does not exist is
// created, so that printing to a file needs no set-up; the device LPT1 is
// only opened. An LPT1 that is set but empty counts as not set. When the
// open fails, the next write tries again: a printer may be switched on in
// between. Bytes that the printer does not take (a full disk under a file)
// are the critical error "write fault".
#include <string>

#include "platform/windows_machine.h"

namespace rp {
namespace {

std::string printerName(bool* named) {
  std::string value(MAX_PATH, '\0');
  DWORD n = GetEnvironmentVariableA("LPT1", value.data(), static_cast<DWORD>(value.size()));
  if (n > value.size()) {
    value.resize(n);
    n = GetEnvironmentVariableA("LPT1", value.data(), n);
  }
  value.resize(n <= value.size() ? n : 0);
  *named = !value.empty();
  return *named ? value : std::string("LPT1");
}

class WindowsPrinter final : public Printer {
 public:
  Status write(std::string_view bytes) override {
    if (bytes.empty()) return Status::success();
    if (handle_ == INVALID_HANDLE_VALUE) {
      bool named = false;
      const std::string name = printerName(&named);
      handle_ = CreateFileA(name.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            named ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (handle_ == INVALID_HANDLE_VALUE) return statusFromWindowsError(GetLastError());
    }
    while (!bytes.empty()) {
      DWORD put = 0;
      const DWORD piece = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
      if (!WriteFile(handle_, bytes.data(), piece, &put, nullptr)) {
        const DWORD error = GetLastError();
        if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
          return Status::criticalError(CriticalError::kWriteFault);
        }
        return statusFromWindowsError(error);
      }
      if (put == 0) return Status::criticalError(CriticalError::kWriteFault);
      bytes.remove_prefix(put);
    }
    return Status::success();
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

Printer& windowsPrinter() {
  static WindowsPrinter* printer = new WindowsPrinter;
  return *printer;
}

}  // namespace rp
