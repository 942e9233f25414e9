// The Windows side of the Files contract (files_contract_test.cc): a fresh
// directory under the system's temporary directory, made the current one
// for the side's lifetime and removed afterwards.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/windows_machine.h"

namespace rp {

class WindowsSide {
 public:
  static constexpr const char* kName = "Windows";

  WindowsSide() : previous_(std::filesystem::current_path()) {
    char base[MAX_PATH + 1];
    if (GetTempPathA(sizeof base, base) == 0) throw std::runtime_error("no temporary directory");
    for (unsigned n = GetTickCount();; ++n) {
      path_ = std::string(base) + "rp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n);
      if (CreateDirectoryA(path_.c_str(), nullptr)) break;
      if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make " + path_);
    }
    std::filesystem::current_path(path_);
  }
  ~WindowsSide() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  WindowsSide(const WindowsSide&) = delete;
  WindowsSide& operator=(const WindowsSide&) = delete;

  Files& files() { return windowsFiles(); }
  // The entry as a full upper-case name, as the program builds its names.
  std::string name(const std::string& entry) const {
    std::string full = path_ + "\\" + entry;
    for (char& c : full) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return full;
  }
  void addFile(const std::string& entry, const std::string& data) {
    std::ofstream out(host(entry), std::ios::binary);
    out << data;
  }
  void addDirectory(const std::string& entry) { std::filesystem::create_directories(host(entry)); }
  // False where the file stays writable (wine run by root opens it anyway).
  bool makeReadOnly(const std::string& entry) {
    if (!SetFileAttributesA(host(entry).c_str(), FILE_ATTRIBUTE_READONLY)) return false;
    const HANDLE h = CreateFileA(host(entry).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    CloseHandle(h);
    return false;
  }
  // ".." is taken on the name before the system looks.
  bool dotDotByName() const { return true; }
  // A drive letter that names no drive.
  char missingDrive() const {
    const DWORD drives = GetLogicalDrives();
    for (int letter = 'Z'; letter > 'C'; --letter) {
      if (!(drives & (1u << (letter - 'A')))) return static_cast<char>(letter);
    }
    return 'B';
  }
  std::string contents(const std::string& entry) {
    std::ifstream in(host(entry), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Windows has no limit that stands in for a full disk; the program tests
  // fill a small file system instead.
  bool canLimitRoom() const { return false; }
  Status writeWithRoom(size_t, Handle, const std::string&, size_t*) { return Status::success(); }

 private:
  std::string host(const std::string& entry) const { return path_ + "\\" + entry; }

  std::filesystem::path previous_;
  std::string path_;
};
using HostSide = WindowsSide;

}  // namespace rp
