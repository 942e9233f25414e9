// DOS names on Windows: the system's own. Drive letters are real drives,
// '\' and '/' both separate, and the file system finds a name whatever its
// case, so a name goes to the system as it is given.
#include <windows.h>

#include "platform/dos_names.h"

namespace rp {

Status resolveDosName(std::string_view name, std::string* hostPath) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return Status::dosError(dos::kFileNotFound);
  hostPath->assign(name);
  return Status::success();
}

std::string dosCurrentDirectory() {
  std::string path(MAX_PATH, '\0');
  DWORD n = GetCurrentDirectoryA(static_cast<DWORD>(path.size()), path.data());
  if (n > path.size()) {
    path.resize(n);
    n = GetCurrentDirectoryA(n, path.data());
  }
  path.resize(n <= path.size() ? n : 0);
  const size_t start = path.size() >= 3 && path[1] == ':' ? 3 : 0;
  std::string directory = path.substr(start);
  while (!directory.empty() && directory.back() == '\\') directory.pop_back();
  return directory;
}

}  // namespace rp
