// For tests of the Windows side: a fresh directory under the system's
// temporary directory, the current one for the fixture's lifetime, removed
// with everything in it afterwards.
#pragma once

#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/test_file_bytes.h"

namespace rp {

class WindowsTestDirectory {
 public:
  WindowsTestDirectory() : previous_(std::filesystem::current_path()) {
    char base[MAX_PATH + 1];
    if (GetTempPathA(sizeof base, base) == 0) throw std::runtime_error("no temporary directory");
    for (unsigned n = GetTickCount();; ++n) {
      path_ = std::string(base) + "rp-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n);
      if (CreateDirectoryA(path_.c_str(), nullptr)) break;
      if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make " + path_);
    }
    std::filesystem::current_path(path_);
  }
  ~WindowsTestDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      SetFileAttributesA(entry.path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  WindowsTestDirectory(const WindowsTestDirectory&) = delete;
  WindowsTestDirectory& operator=(const WindowsTestDirectory&) = delete;

  // The Windows path of the directory ("C:\users\...\rp-12-345"), and of an
  // entry in it.
  const std::string& path() const { return path_; }
  std::string path(const std::string& entry) const { return path_ + "\\" + entry; }

  void writeFile(const std::string& entry, const std::string& data) const {
    writeFileBytes(path(entry), data);
  }
  std::string readFile(const std::string& entry) const { return readFileBytes(path(entry)); }
  // The names in the directory, sorted.
  std::string listing() const {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
      names += (names.empty() ? "" : " ") + entry.path().filename().string();
    }
    return names;
  }

 private:
  std::filesystem::path previous_;
  std::string path_;
};

}  // namespace rp
