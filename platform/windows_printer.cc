// The standard printer; see windows_printer.h.
//
// Writes go to the end of a file (an offset of all ones), so that a handle
// opened for writing appends as one opened for appending alone would; wine
// refuses the overlapped write of an append-only handle to a full pipe with
// "access denied" instead of waiting.
#include "platform/windows_printer.h"

#include <string>

#include "platform/windows_machine.h"
#include "platform/windows_names.h"

namespace rp {
namespace {

constexpr DWORD kRetryMs = 20;
constexpr DWORD kLargestPiece = 1u << 30;
const Status kNotReady = Status::criticalError(CriticalError::kDriveNotReady);

// The printer's name as the wide file calls take it (windows_names.h): no
// character of it is ever changed.
std::wstring printerName(bool* named) {
  std::wstring value(MAX_PATH, L'\0');
  DWORD n = GetEnvironmentVariableW(L"LPT1", value.data(), static_cast<DWORD>(value.size()));
  if (n > value.size()) {
    value.resize(n);
    n = GetEnvironmentVariableW(L"LPT1", value.data(), n);
  }
  value.resize(n <= value.size() ? n : 0);
  *named = !value.empty();
  std::wstring name;
  return systemName(std::wstring_view(*named ? value : std::wstring(L"LPT1")), &name) ? name : value;
}

bool noReader(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED ||
         error == ERROR_PIPE_BUSY;
}

Status writeFailure(DWORD error) {
  if (noReader(error)) return kNotReady;
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) {
    return Status::criticalError(CriticalError::kWriteFault);
  }
  return statusFromWindowsError(error);
}

// What is left of kNotReadyMs since lastTaken.
DWORD timeLeft(ULONGLONG lastTaken) {
  const ULONGLONG spent = GetTickCount64() - lastTaken;
  return spent >= WindowsPrinter::kNotReadyMs ? 0 : static_cast<DWORD>(WindowsPrinter::kNotReadyMs - spent);
}

}  // namespace

WindowsPrinter::~WindowsPrinter() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  if (written_ != nullptr) CloseHandle(written_);
}

Status WindowsPrinter::write(std::string_view bytes) {
  if (bytes.empty()) return Status::success();
  if (handle_ == INVALID_HANDLE_VALUE) {
    Status status = open();
    if (!status.ok()) return status;
  }
  ULONGLONG lastTaken = GetTickCount64();
  while (!bytes.empty()) {
    DWORD taken = 0;
    Status status = writePiece(bytes, lastTaken, &taken);
    if (!status.ok()) return status;
    if (taken > 0) {
      bytes.remove_prefix(taken);
      lastTaken = GetTickCount64();
      continue;
    }
    // Nothing taken and no wait (a pipe in no-wait mode that is full):
    // again a little later.
    if (timeLeft(lastTaken) == 0) return kNotReady;
    Sleep(kRetryMs);
  }
  return Status::success();
}

Status WindowsPrinter::open() {
  if (written_ == nullptr) {
    written_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (written_ == nullptr) return statusFromWindowsError(GetLastError());
  }
  bool named = false;
  const std::wstring name = printerName(&named);
  handle_ = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        named ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED,
                        nullptr);
  if (handle_ != INVALID_HANDLE_VALUE) return Status::success();
  const DWORD error = GetLastError();
  return noReader(error) ? kNotReady : statusFromWindowsError(error);
}

Status WindowsPrinter::writePiece(std::string_view bytes, ULONGLONG lastTaken, DWORD* taken) {
  OVERLAPPED at{};
  at.Offset = at.OffsetHigh = 0xFFFFFFFF;  // the end of the file
  at.hEvent = written_;
  const DWORD piece = bytes.size() > kLargestPiece ? kLargestPiece : static_cast<DWORD>(bytes.size());
  if (!WriteFile(handle_, bytes.data(), piece, nullptr, &at)) {
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) return writeFailure(error);
    if (WaitForSingleObject(written_, timeLeft(lastTaken)) != WAIT_OBJECT_0) CancelIoEx(handle_, &at);
  }
  // Waits for the write, a cancelled one too, before `at` goes.
  if (!GetOverlappedResult(handle_, &at, taken, TRUE)) {
    const DWORD error = GetLastError();
    return error == ERROR_OPERATION_ABORTED ? kNotReady : writeFailure(error);
  }
  return Status::success();
}

Printer& windowsPrinter() {
  static WindowsPrinter* printer = new WindowsPrinter;
  return *printer;
}

}  // namespace rp
