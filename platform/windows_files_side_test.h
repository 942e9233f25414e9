// The Windows side of the Files contract (files_contract_test.cc), in a
// fresh directory of its own.
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/windows_machine.h"
#include "platform/windows_temp_directory_test.h"

namespace rp {

class WindowsSide {
 public:
  static constexpr const char* kName = "Windows";

  Files& files() { return windowsFiles(); }
  // The entry as a full upper-case name, as the program builds its names.
  std::string name(const std::string& entry) const {
    std::string full = dir_.path(entry);
    for (char& c : full) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return full;
  }
  void addFile(const std::string& entry, const std::string& data) { dir_.writeFile(entry, data); }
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
  // A device, by its DOS name.
  std::string deviceName() const { return "NUL"; }
  // A drive letter that names no drive.
  char missingDrive() const {
    const DWORD drives = GetLogicalDrives();
    for (int letter = 'Z'; letter > 'C'; --letter) {
      if (!(drives & (1u << (letter - 'A')))) return static_cast<char>(letter);
    }
    return 'B';
  }
  std::string contents(const std::string& entry) { return dir_.readFile(entry); }
  // No pipe can stand in a directory here.
  bool addPipe(const std::string&) { return false; }
  // A symbolic link to target, by its name in the same directory. False
  // where none is made: without the privilege or developer mode, and under
  // wine, whose call says it made one and makes none.
  bool addLink(const std::string& entry, const std::string& target) {
    const DWORD kind = std::filesystem::is_directory(host(target)) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    if (!CreateSymbolicLinkA(host(entry).c_str(), target.c_str(),
                             kind | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
      return false;
    }
    const DWORD attributes = GetFileAttributesA(host(entry).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }
  // Every link at the name is refused.
  bool followsOwnLinks() const { return false; }

 private:
  std::string host(const std::string& entry) const { return dir_.path(entry); }

  WindowsTestDirectory dir_;
};
using HostSide = WindowsSide;

}  // namespace rp
