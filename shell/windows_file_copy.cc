// A binary copy of one file onto another with Windows file calls; the
// contract is shell/file_copy.h.
//
// Where Windows differs: the source must be a disk file (GetFileType), so
// that a device such as CON or NUL is refused and never read; a read-only
// destination is refused; the same file is the same volume and file index
// (hard links count too). A symbolic link or junction standing at the
// destination is itself replaced by the rename, its target never written.
// The new file gets normal attributes. Names reach the system through the
// wide calls with no length limit (windows_names.h); a name that does not
// convert is not found.
#include <windows.h>

#include "platform/windows_names.h"
#include "shell/file_copy.h"
#include "shell/windows_temp_file.h"

namespace rp::shell {
namespace {

CopyOutcome writeFailure(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return CopyOutcome::kDiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return CopyOutcome::kDestinationAccessDenied;
    default:
      return CopyOutcome::kWriteError;
  }
}

class OpenHandle {
 public:
  explicit OpenHandle(HANDLE h) : h_(h) {}
  ~OpenHandle() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  OpenHandle(const OpenHandle&) = delete;
  OpenHandle& operator=(const OpenHandle&) = delete;
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

CopyOutcome openSource(const std::string& source, HANDLE* file, BY_HANDLE_FILE_INFORMATION* info) {
  std::wstring name;
  if (!systemName(source, &name)) return CopyOutcome::kSourceNotFound;
  *file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (*file == INVALID_HANDLE_VALUE) {
    switch (GetLastError()) {
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
      case ERROR_BAD_PATHNAME:
      case ERROR_INVALID_DRIVE:
      case ERROR_BAD_NETPATH:
      case ERROR_DIRECTORY:
        return CopyOutcome::kSourceNotFound;
      case ERROR_ACCESS_DENIED:
      case ERROR_SHARING_VIOLATION:
      case ERROR_LOCK_VIOLATION:
        return CopyOutcome::kSourceAccessDenied;
      default:
        return CopyOutcome::kReadError;
    }
  }
  if (GetFileType(*file) != FILE_TYPE_DISK) return CopyOutcome::kSourceNotAFile;
  if (!GetFileInformationByHandle(*file, info)) return CopyOutcome::kReadError;
  if (info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return CopyOutcome::kSourceNotAFile;
  return CopyOutcome::kCopied;
}

// Looks at what stands at destination now, the entry itself (a link is not
// followed).
CopyOutcome checkDestination(const std::string& destination, const BY_HANDLE_FILE_INFORMATION& sourceInfo) {
  if (destination.empty() || destination.back() == '\\' || destination.back() == '/') {
    return CopyOutcome::kDestinationNotAFile;
  }
  std::wstring name;
  if (!systemName(destination, &name)) return CopyOutcome::kWriteError;
  const HANDLE h = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return CopyOutcome::kCopied;
    return writeFailure(error);
  }
  OpenHandle entry(h);
  if (GetFileType(h) != FILE_TYPE_DISK) return CopyOutcome::kDestinationNotAFile;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return CopyOutcome::kWriteError;
  const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!link && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return CopyOutcome::kDestinationNotAFile;
  if (sameFile(info, sourceInfo)) return CopyOutcome::kSameFile;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return CopyOutcome::kDestinationAccessDenied;
  return CopyOutcome::kCopied;
}

CopyOutcome copyBytes(HANDLE in, HANDLE out) {
  static char buffer[1 << 20];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(in, buffer, sizeof buffer, &got, nullptr)) return CopyOutcome::kReadError;
    if (got == 0) return CopyOutcome::kCopied;
    for (DWORD done = 0; done < got;) {
      DWORD put = 0;
      if (!WriteFile(out, buffer + done, got - done, &put, nullptr)) return writeFailure(GetLastError());
      if (put == 0) return CopyOutcome::kWriteError;
      done += put;
    }
  }
}

}  // namespace

CopyOutcome copyHostFile(const std::string& source, const std::string& destination) {
  HANDLE sourceHandle = INVALID_HANDLE_VALUE;
  BY_HANDLE_FILE_INFORMATION sourceInfo{};
  CopyOutcome outcome = openSource(source, &sourceHandle, &sourceInfo);
  OpenHandle in(sourceHandle);
  if (outcome != CopyOutcome::kCopied) return outcome;
  outcome = checkDestination(destination, sourceInfo);
  if (outcome != CopyOutcome::kCopied) return outcome;

  DWORD error = 0;
  const HANDLE out = createTempBeside(destination, &error);
  if (out == INVALID_HANDLE_VALUE) return writeFailure(error);
  outcome = copyBytes(in.get(), out);
  if (outcome != CopyOutcome::kCopied) {
    discardTemp(out);
    return outcome;
  }
  if (const DWORD failed = commitTemp(out, destination); failed != 0) return writeFailure(failed);
  return CopyOutcome::kCopied;
}

}  // namespace rp::shell
