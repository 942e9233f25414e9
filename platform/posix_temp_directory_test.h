// For tests of the POSIX side: a fresh host directory that the test runs
// in. The working directory is changed to it for the fixture's lifetime and
// put back afterwards; the directory and everything in it is removed.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/test_file_bytes.h"

namespace rp {

class TempDirectory {
 public:
  TempDirectory() : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "rp-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    std::filesystem::current_path(pattern);
    path_ = std::filesystem::current_path().string();  // without symbolic links
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // The host path of the directory, and of an entry in it.
  const std::string& path() const { return path_; }
  std::string path(const std::string& entry) const { return path_ + "/" + entry; }

  // The directory as a full DOS name: "C:\TMP\RP-1ABCDE" (upper case).
  std::string dosPath() const {
    std::string name = "C:";
    for (char c : path_) {
      if (c == '/') c = '\\';
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      name += c;
    }
    return name;
  }

  void writeFile(const std::string& entry, const std::string& data) const {
    writeFileBytes(path(entry), data);
  }
  std::string readFile(const std::string& entry) const { return readFileBytes(path(entry)); }
  void makeDirectory(const std::string& entry) const {
    std::filesystem::create_directories(path(entry));
  }

 private:
  std::filesystem::path previous_;
  std::string path_;
};

}  // namespace rp
