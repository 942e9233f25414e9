// DOS names on Windows: the system's own. Drive letters are real drives,
// '\' and '/' both separate, and the file system finds a name whatever its
// case, so a name goes to the system as it is given (through
// windows_names.h).
#include <windows.h>

#include "platform/dos_names.h"
#include "platform/windows_names.h"

namespace rp {

Status resolveDosName(std::string_view name, std::string* hostPath) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return Status::dosError(dos::kFileNotFound);
  hostPath->assign(name);
  return Status::success();
}

std::string dosCurrentDirectory() {
  std::string drive, directory;
  return currentDirectoryNames(&drive, &directory) ? directory : std::string();
}

}  // namespace rp
