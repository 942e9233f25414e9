// The POSIX side of the Files contract (files_contract_test.cc), in a fresh
// directory of its own.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix_machine.h"
#include "platform/posix_temp_directory_test.h"

namespace rp {

class PosixSide {
 public:
  static constexpr const char* kName = "Posix";
  Files& files() { return posixFiles(); }
  std::string name(const std::string& entry) const { return dir_.dosPath() + "\\" + entry; }
  void addFile(const std::string& entry, const std::string& data) {
    dir_.writeFile(host(entry), data);
  }
  void addDirectory(const std::string& entry) { dir_.makeDirectory(host(entry)); }
  ~PosixSide() {
    if (asNobody_) {
      [[maybe_unused]] const int ignored = seteuid(0);
    }
    unlimitHandles();
  }
  // False where the file stays writable. Root may write any file, so under
  // root the side takes nobody's user id until its end, with the directory
  // open to nobody.
  bool makeReadOnly(const std::string& entry) {
    std::string path = dir_.path(host(entry));
    if (chmod(path.c_str(), 0444) != 0) return false;
    if (geteuid() == 0 && chmod(dir_.path().c_str(), 0755) == 0) {
      asNobody_ = seteuid(kNobody) == 0;
    }
    return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
           faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
  }
  std::string contents(const std::string& entry) { return dir_.readFile(host(entry)); }
  bool addPipe(const std::string& entry) { return mkfifo(dir_.path(host(entry)).c_str(), 0644) == 0; }
  // A link to target, by its name in the same directory.
  bool addLink(const std::string& entry, const std::string& target) {
    return symlink(host(target).c_str(), dir_.path(host(entry)).c_str()) == 0;
  }
  // The user's own link in the user's own directory is followed.
  bool followsOwnLinks() const { return true; }
  char missingDrive() const { return 'D'; }
  // A device, by its DOS name.
  std::string deviceName() const { return "C:\\DEV\\NULL"; }
  bool dotDotByName() const { return false; }
  // The descriptor limit, set just above the lowest free descriptor, leaves
  // room for `more` open handles until unlimitHandles() or the side's end.
  void limitHandles(int more) {
    getrlimit(RLIMIT_NOFILE, &savedHandles_);
    const int lowestFree = dup(0);
    close(lowestFree);
    rlimit limited = savedHandles_;
    limited.rlim_cur = static_cast<rlim_t>(lowestFree + more);
    handlesLimited_ = setrlimit(RLIMIT_NOFILE, &limited) == 0;
  }
  void unlimitHandles() {
    if (handlesLimited_) setrlimit(RLIMIT_NOFILE, &savedHandles_);
    handlesLimited_ = false;
  }
  // The file size limit stands in for a full disk: the file being written
  // is new, so room for `room` more bytes is a limit of `room` bytes.
  Status writeWithRoom(size_t room, Handle h, const std::string& data, size_t* written) {
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    limited.rlim_cur = room;
    setrlimit(RLIMIT_FSIZE, &limited);
    Status status = files().write(h, data.data(), data.size(), written);
    setrlimit(RLIMIT_FSIZE, &saved);
    return status;
  }

 private:
  static std::string host(std::string entry) {
    for (char& c : entry) {
      if (c == '\\') c = '/';
    }
    return entry;
  }
  static constexpr uid_t kNobody = 65534;
  TempDirectory dir_;
  bool asNobody_ = false;
  rlimit savedHandles_{};
  bool handlesLimited_ = false;
};
using HostSide = PosixSide;

}  // namespace rp
