/*
 * Creates a uniquely named file next to a copy's destination, then either renames it over the
 * destination or deletes it. createTempBeside() records the new path in shared state, and one
 * commitTemp() or discardTemp() must follow, since both act on that recorded path. A mutex orders
 * these calls against the console handler, which deletes a pending file before ending the process.
 */
#include "shell/windows_temp_file.h"

#include <mutex>

#include "platform/windows_names.h"

namespace rp::shell {
namespace {

// The pending file, changed only under the lock. The console's handler
// runs on a thread of its own.
std::mutex gLock;
std::wstring gPendingPath;  // the system's name
bool gPending = false;

BOOL WINAPI removePendingAndEnd(DWORD event) {
  gLock.lock();  // held to the end: no rename can follow
  if (gPending) DeleteFileW(gPendingPath.c_str());
  ExitProcess(event == CTRL_C_EVENT ? STATUS_CONTROL_C_EXIT : 1);
}

std::string directoryOf(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos) return path.substr(0, separator + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);  // "C:NAME"
  return std::string();
}

}  // namespace

HANDLE createTempBeside(const std::string& path, DWORD* error) {
  static const bool installed = SetConsoleCtrlHandler(removePendingAndEnd, TRUE) != 0;
  (void)installed;
  // For "C:\DATA\A.TXT" in process 1234 the first try is "C:\DATA\.copy-1234-0.tmp"; sharing the
  // directory keeps the later rename on one volume.
  const std::string prefix = directoryOf(path) + ".copy-" + std::to_string(GetCurrentProcessId()) + "-";
  // Taken before the file exists, so the handler cannot act between its creation and the recording
  // of its path.
  std::lock_guard<std::mutex> hold(gLock);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = prefix + std::to_string(attempt) + ".tmp";
    std::wstring name;
    if (!systemName(candidate, &name)) {
      *error = ERROR_INVALID_NAME;
      return INVALID_HANDLE_VALUE;
    }
    // Shared for deletion, so that the handler can remove it while open.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      gPendingPath = std::move(name);
      gPending = true;
      return file;
    }
    *error = GetLastError();
    if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS) return INVALID_HANDLE_VALUE;
  }
  // All 100 names were taken; *error keeps the last collision's code.
  return INVALID_HANDLE_VALUE;
}

DWORD commitTemp(HANDLE file, const std::string& path) {
  std::lock_guard<std::mutex> hold(gLock);
  // A failed close skips the rename, so the destination stays as it was.
  DWORD error = CloseHandle(file) ? 0 : GetLastError();
  std::wstring destination;
  if (error == 0 && !systemName(path, &destination)) error = ERROR_INVALID_NAME;
  if (error == 0 && !MoveFileExW(gPendingPath.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    error = GetLastError();
  }
  if (error != 0) DeleteFileW(gPendingPath.c_str());
  gPending = false;
  return error;
}

void discardTemp(HANDLE file) {
  std::lock_guard<std::mutex> hold(gLock);
  CloseHandle(file);
  DeleteFileW(gPendingPath.c_str());
  gPending = false;
}

}  // namespace rp::shell
