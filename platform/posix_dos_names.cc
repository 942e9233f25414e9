// DOS names on the POSIX file system; see dos_names.h.
//
// Choices where the DOS rules have no host counterpart:
// - ".." of the root is the root, as on the host.
// - Empty components (a doubled separator) are skipped. A name that ends in
//   a separator names a directory: "C:\WORK\" resolves to the directory
//   WORK, which must exist.
// - ".." is taken on the path built so far, not through the host's ".."
//   entry: after a symbolic link to a directory it goes back to where the
//   link is, the way a DOS user reads the name. Above the working directory
//   it is the host's "..", the parent that the working directory's full
//   name shows, however long that name is.
// - A name holding a zero byte has no host spelling and gives kFileNotFound.
// - A directory that can be searched but not listed still resolves names
//   spelt exactly as on the host; only the case-insensitive match needs the
//   listing.
// - A full name whose leading components are those of the working
//   directory as dosCurrentDirectory() spells it (compared as DOS names are,
//   without regard to case) goes on from the working directory itself, as
//   ".": no entry is searched for them, so a case twin of a directory on the
//   way never stands in for it, a '\' in the working directory's own name
//   never splits it, and a parent that cannot be listed is never listed. A
//   ".." among those components ends the comparison; the name is then
//   searched as given.
#include "platform/dos_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace rp {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

char foldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  }
  return true;
}

// The host's working directory, "/" ended; empty when it cannot be read.
std::string workingDirectory() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

// directory + "/" + entry, without doubling the root's slash.
std::string join(const std::string& directory, std::string_view entry) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path.append(entry);
  return path;
}

// The parent of path. The working directory (".") and a path of ".." steps
// from it go up by one more "..": the host's ".." of the working directory
// is the parent that its full name shows, and no full name is needed, so a
// working directory of any length has a parent.
void goUp(std::string* path) {
  const size_t slash = path->find_last_of('/');
  const std::string_view last =
      slash == std::string::npos ? std::string_view(*path) : std::string_view(*path).substr(slash + 1);
  if (last == ".") {
    *path = "..";
  } else if (last == "..") {
    path->append("/..");
  } else {
    path->resize(slash == 0 || slash == std::string::npos ? 1 : slash);
  }
}

// The entry of directory that component names: the exact spelling when it
// exists, else the first case-insensitive match in byte order. Empty when
// nothing matches.
std::string matchEntry(const std::string& directory, std::string_view component) {
  std::string exact(component);
  struct stat info;
  if (fstatat(AT_FDCWD, join(directory, exact).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    return exact;
  }
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) return std::string();
  std::string best;
  while (const dirent* entry = readdir(listing)) {
    std::string_view name(entry->d_name);
    if (!sameIgnoringCase(name, component)) continue;
    if (best.empty() || name < best) best.assign(name);
  }
  closedir(listing);
  return best;
}

// The length of the part of name (after its leading separator) that names
// the working directory, as dosCurrentDirectory() spells it (cwd),
// component by component; 0 when name does not begin with all of cwd's
// components. The working directory's own name may hold any byte (a '\',
// a "C:", a '*'): its DOS spelling is compared, never a host entry. "." and
// empty components are passed over; ".." ends the comparison.
size_t workingDirectoryPart(std::string_view name, std::string_view cwd) {
  size_t at = 0;    // in name
  size_t from = 0;  // in cwd
  while (from < cwd.size()) {
    size_t end = cwd.find('\\', from);
    if (end == std::string_view::npos) end = cwd.size();
    const std::string_view wanted = cwd.substr(from, end - from);
    from = end + 1;
    if (wanted.empty()) continue;
    std::string_view component;
    while (component.empty() || component == ".") {
      while (at < name.size() && isSeparator(name[at])) ++at;
      if (at == name.size()) return 0;
      size_t stop = at;
      while (stop < name.size() && !isSeparator(name[stop])) ++stop;
      component = name.substr(at, stop - at);
      at = stop;
    }
    if (!sameIgnoringCase(component, wanted)) return 0;
  }
  return at;
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

Status resolveDosName(std::string_view name, std::string* hostPath) {
  if (name.empty() || name.find('\0') != std::string_view::npos) {
    return Status::dosError(dos::kFileNotFound);
  }
  if (name.size() >= 2 && name[1] == ':') {
    if (foldCase(name[0]) != 'C') return Status::dosError(dos::kInvalidDrive);
    name.remove_prefix(2);
  }
  std::string path;
  if (!name.empty() && isSeparator(name.front())) {
    path = "/";
    const std::string cwd = dosCurrentDirectory();
    if (size_t part = cwd.empty() ? 0 : workingDirectoryPart(name, cwd); part > 0) {
      path = ".";
      name.remove_prefix(part);
    }
  } else {
    path = ".";
  }

  size_t start = 0;
  while (start < name.size()) {
    size_t end = start;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    std::string_view component = name.substr(start, end - start);
    bool last = end == name.size();
    start = end + 1;
    if (component.empty() || component == ".") continue;
    if (component == "..") {
      goUp(&path);
      continue;
    }
    std::string entry = matchEntry(path, component);
    if (last) {
      path = join(path, entry.empty() ? component : std::string_view(entry));
      break;
    }
    if (entry.empty()) return Status::dosError(dos::kPathNotFound);
    path = join(path, entry);
    if (!isDirectory(path)) return Status::dosError(dos::kPathNotFound);
  }
  *hostPath = std::move(path);
  return Status::success();
}

std::string dosCurrentDirectory() {
  std::string path = workingDirectory();
  std::string directory;
  for (size_t i = 1; i < path.size(); ++i) directory += path[i] == '/' ? '\\' : path[i];
  return directory;
}

}  // namespace rp
