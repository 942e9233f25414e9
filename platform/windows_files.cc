// Files by Windows handle.
//
// A program handle is an index into a table of Windows handles: 0, 1 and 2
// are the standard input, output and error of the process, the files that
// the program opens get 5 and up. Files are opened with CreateFileW by
// their full name with no length limit (windows_names.h), sharing reading
// and writing with others as DOS's compatibility mode did, and never
// inherited by the interpreter. A name that does not convert to the
// system's characters is not found.
//
// Choices where Windows differs from DOS:
// - A zero-byte write does not cut a file here: the cut is SetEndOfFile at
//   the position. A file that ends there already is left alone (nothing to
//   cut), and what is not a disk file is never cut; both succeed.
// - A full disk (ERROR_DISK_FULL, ERROR_HANDLE_DISK_FULL) met while writing
//   is a short write.
// - A name on a drive that does not exist gives kPathNotFound.
// - The end of a pipe whose writer is gone is the end of the data.
// - Reading or writing a handle that is open the other way only gives
//   kAccessDenied, as DOS does.
// - deviceInfo(): a console handle is a character device with both console
//   bits; any other character device (NUL, a printer) one without them;
//   disk files and pipes are files.
// - What stands where a file is opened for writing is looked at first
//   (windows_output_open.h): only a plain disk file is ever opened for
//   writing, never a directory, a pipe, a device or a link; each is refused,
//   access denied.
#include <algorithm>
#include <vector>

#include "platform/dos_names.h"
#include "platform/windows_machine.h"
#include "platform/windows_names.h"
#include "platform/windows_output_open.h"

namespace rp {
namespace {

constexpr Handle kFirstFileHandle = 5;
constexpr DWORD kLargestTransfer = 1u << 30;

struct Slot {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool disk = false;      // a disk file: reads never wait, a cut applies
  bool readable = false;
  bool writable = false;
};

bool isDisk(HANDLE h) { return GetFileType(h) == FILE_TYPE_DISK; }

Status lastError() { return statusFromWindowsError(GetLastError()); }

class WindowsFiles final : public Files {
 public:
  // The current directory's drive: its letter, or its network share.
  std::string currentDrive() override {
    std::string drive, directory;
    if (!currentDirectoryNames(&drive, &directory) || drive.empty()) return "C:";
    if (drive.size() == 2 && drive[0] >= 'a' && drive[0] <= 'z') drive[0] = upperCase(drive[0]);
    return drive;
  }

  std::string currentDirectory() override { return dosCurrentDirectory(); }

  Status open(std::string_view path, Access access, Handle* handle) override {
    if (access == Access::kWrite) return openForWriting(path, GENERIC_WRITE, false, handle);
    return openForReading(path, handle);
  }

  Status create(std::string_view path, Handle* handle) override {
    return openForWriting(path, GENERIC_READ | GENERIC_WRITE, true, handle);
  }

  Status read(Handle handle, char* buffer, size_t n, size_t* got) override {
    *got = 0;
    Slot* slot = find(handle);
    if (slot == nullptr) return Status::dosError(dos::kInvalidHandle);
    if (handle >= kFirstFileHandle && !slot->readable) return Status::dosError(dos::kAccessDenied);
    // A read of a pipe or a device may wait for its writer; the progress
    // shown so far must be on the screen while it waits.
    if (!slot->disk) windowsDisplay().flush();
    DWORD done = 0;
    if (!ReadFile(slot->handle, buffer, static_cast<DWORD>(std::min<size_t>(n, kLargestTransfer)), &done,
                  nullptr)) {
      const DWORD error = GetLastError();
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return Status::success();
      return statusFromWindowsError(error);
    }
    *got = done;
    return Status::success();
  }

  Status write(Handle handle, const char* bytes, size_t n, size_t* written) override {
    *written = 0;
    Slot* slot = find(handle);
    if (slot == nullptr) return Status::dosError(dos::kInvalidHandle);
    if (handle >= kFirstFileHandle && !slot->writable) return Status::dosError(dos::kAccessDenied);
    if (n == 0) return slot->disk ? cutAtPosition(slot->handle) : Status::success();
    size_t done = 0;
    while (done < n) {
      DWORD put = 0;
      const DWORD piece = static_cast<DWORD>(std::min<size_t>(n - done, kLargestTransfer));
      const BOOL ok = WriteFile(slot->handle, bytes + done, piece, &put, nullptr);
      done += put;
      if (ok && put > 0) continue;
      if (ok) break;  // nothing taken: as full
      const DWORD error = GetLastError();
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) break;  // a short write
      *written = done;
      return statusFromWindowsError(error);
    }
    *written = done;
    return Status::success();
  }

  Status seekEnd(Handle handle) override {
    Slot* slot = find(handle);
    if (slot == nullptr) return Status::dosError(dos::kInvalidHandle);
    if (!slot->disk) return Status::success();
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(slot->handle, zero, nullptr, FILE_END)) return lastError();
    return Status::success();
  }

  Status close(Handle handle) override {
    Slot* slot = find(handle);
    if (slot == nullptr) return Status::dosError(dos::kInvalidHandle);
    const HANDLE h = slot->handle;
    *slot = Slot{};
    if (!CloseHandle(h)) return lastError();
    return Status::success();
  }

  Status deviceInfo(Handle handle, DeviceInfo* info) override {
    Slot* slot = find(handle);
    if (slot == nullptr) return Status::dosError(dos::kInvalidHandle);
    SetLastError(ERROR_SUCCESS);
    const DWORD type = GetFileType(slot->handle);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != ERROR_SUCCESS) return lastError();
    *info = DeviceInfo{};
    if (type == FILE_TYPE_CHAR) {
      DWORD mode = 0;
      info->characterDevice = true;
      info->consoleInput = info->consoleOutput = GetConsoleMode(slot->handle, &mode) != 0;
    }
    return Status::success();
  }

 private:
  static char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

  Status openForReading(std::string_view path, Handle* handle) {
    const std::string name(path);
    std::wstring wide;
    if (!systemName(name, &wide)) return Status::dosError(dos::kFileNotFound);
    const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return openError(name, GetLastError());
    Slot slot{h, isDisk(h), true, false};
    if (slot.disk) {
      BY_HANDLE_FILE_INFORMATION about{};
      if (GetFileInformationByHandle(h, &about) && (about.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        return Status::dosError(dos::kAccessDenied);
      }
    }
    *handle = store(slot);
    return Status::success();
  }

  Status openForWriting(std::string_view path, DWORD access, bool create, Handle* handle) {
    const std::string name(path);
    std::wstring wide;
    if (!systemName(name, &wide)) return Status::dosError(dos::kFileNotFound);
    HANDLE h = INVALID_HANDLE_VALUE;
    const DWORD error = openOutputFile(wide, access, create, &h);
    if (error != ERROR_SUCCESS) return openError(name, error);
    *handle = store(Slot{h, true, (access & GENERIC_READ) != 0, true});
    return Status::success();
  }

  static Status openError(const std::string& name, DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND && onMissingDrive(name)) return Status::dosError(dos::kPathNotFound);
    return statusFromWindowsError(error);
  }

  // A name on a drive that does not exist is a path that is not found, as
  // on DOS and Windows; wine says the file is not found.
  static bool onMissingDrive(const std::string& name) {
    if (name.size() < 2 || name[1] != ':') return false;
    const char letter = upperCase(name[0]);
    return letter >= 'A' && letter <= 'Z' && !(GetLogicalDrives() & (1u << (letter - 'A')));
  }

  static Status cutAtPosition(HANDLE h) {
    LARGE_INTEGER zero{}, position{}, size{};
    if (!SetFilePointerEx(h, zero, &position, FILE_CURRENT) || !GetFileSizeEx(h, &size)) return lastError();
    if (size.QuadPart == position.QuadPart) return Status::success();
    if (!SetEndOfFile(h)) return lastError();
    return Status::success();
  }

  Slot* find(Handle handle) {
    if (slots_.empty()) {
      slots_.resize(kFirstFileHandle);
      const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
      for (size_t i = 0; i < 3; ++i) {
        HANDLE h = GetStdHandle(standard[i]);
        if (h != nullptr && h != INVALID_HANDLE_VALUE) slots_[i] = Slot{h, isDisk(h), true, true};
      }
    }
    if (handle < 0 || static_cast<size_t>(handle) >= slots_.size()) return nullptr;
    Slot& slot = slots_[static_cast<size_t>(handle)];
    return slot.handle == INVALID_HANDLE_VALUE ? nullptr : &slot;
  }

  Handle store(const Slot& slot) {
    find(0);  // the standard handles first
    for (size_t i = kFirstFileHandle; i < slots_.size(); ++i) {
      if (slots_[i].handle == INVALID_HANDLE_VALUE) {
        slots_[i] = slot;
        return static_cast<Handle>(i);
      }
    }
    slots_.push_back(slot);
    return static_cast<Handle>(slots_.size() - 1);
  }

  std::vector<Slot> slots_;
};

}  // namespace

Files& windowsFiles() {
  static WindowsFiles* files = new WindowsFiles;
  return *files;
}

}  // namespace rp
