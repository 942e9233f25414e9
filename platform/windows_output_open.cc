// Opening the program's output files; see windows_output_open.h.
#include "platform/windows_output_open.h"

namespace rp {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kShareData = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Entries that may stand where a file was missing, one after another.
constexpr int kTries = 8;

// A handle that closes itself.
struct Owned {
  HANDLE h = INVALID_HANDLE_VALUE;
  Owned() = default;
  explicit Owned(HANDLE handle) : h(handle) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  bool valid() const { return h != INVALID_HANDLE_VALUE; }
  HANDLE release() {
    HANDLE taken = h;
    h = INVALID_HANDLE_VALUE;
    return taken;
  }
};

// The entry itself, a link not followed, with no data opened: neither a
// pipe nor a device acts on such an open.
HANDLE lookAt(const std::wstring& wide) {
  return CreateFileW(wide.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The full name of what h has open, every link on the way resolved; empty
// where the file system gives none.
std::wstring finalName(HANDLE h) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()),
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
    if (n == 0) return std::wstring();
    if (n < name.size()) {
      name.resize(n);
      return name;
    }
    name.resize(n);
  }
}

// Whether what look has open is the entry at wide itself, not a file that
// a link there leads to: its full name is its directory's and its own.
// Where either full name cannot be had, the file system showed its links
// by their attributes already.
bool isTheEntry(HANDLE look, const std::wstring& wide) {
  const size_t slash = wide.rfind(L'\\');
  if (slash == std::wstring::npos) return true;
  const std::wstring directory = wide.substr(0, slash + 1);
  Owned dir(CreateFileW(directory.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                        FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!dir.valid()) return true;
  std::wstring expected = finalName(dir.h);
  const std::wstring actual = finalName(look);
  if (expected.empty() || actual.empty()) return true;
  if (expected.back() != L'\\') expected += L'\\';
  expected.append(wide, slash + 1);
  return CompareStringOrdinal(expected.data(), static_cast<int>(expected.size()), actual.data(),
                              static_cast<int>(actual.size()), TRUE) == CSTR_EQUAL;
}

bool sameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether look holds a plain disk file, and what it is in *about.
bool isPlainFile(HANDLE look, const std::wstring& wide, BY_HANDLE_FILE_INFORMATION* about) {
  if (GetFileType(look) != FILE_TYPE_DISK) return false;  // a pipe, a device
  if (!GetFileInformationByHandle(look, about)) return false;
  if (about->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  return isTheEntry(look, wide);
}

DWORD cutToNothing(HANDLE h) {
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace

DWORD openOutputFile(const std::wstring& wide, DWORD access, bool create, HANDLE* out) {
  for (int tries = 0; tries < kTries; ++tries) {
    Owned look(lookAt(wide));
    if (!look.valid()) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND || !create) return error;
      // Nothing stands there: a new file, and never through an entry that
      // appeared in between (a link that leads nowhere is such an entry).
      Owned made(CreateFileW(wide.c_str(), access, kShareData, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
      if (made.valid()) {
        *out = made.release();
        return ERROR_SUCCESS;
      }
      const DWORD failure = GetLastError();
      if (failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS) continue;
      return failure;
    }
    BY_HANDLE_FILE_INFORMATION looked{};
    if (!isPlainFile(look.h, wide, &looked)) return ERROR_ACCESS_DENIED;
    Owned file(ReOpenFile(look.h, access, kShareData, 0));
    if (!file.valid()) return GetLastError();
    // Windows reopens the very file; a host that reopens by name must
    // have found it again.
    BY_HANDLE_FILE_INFORMATION opened{};
    if (GetFileType(file.h) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.h, &opened) ||
        !sameFile(opened, looked)) {
      return ERROR_ACCESS_DENIED;
    }
    if (create) {
      if (const DWORD error = cutToNothing(file.h); error != ERROR_SUCCESS) return error;
    }
    *out = file.release();
    return ERROR_SUCCESS;
  }
  return ERROR_ACCESS_DENIED;
}

}  // namespace rp
