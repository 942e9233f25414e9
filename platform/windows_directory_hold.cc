// One run per directory on Windows: the hold is a named mutex of the
// session whose name is the identity of the current directory (its
// volume's serial number and its file index), so every spelling of the
// directory (a drive letter, a subst drive, a UNC name of the same volume)
// is the same hold and nothing is made in the directory. The handle is
// never inherited and is released when the process ends.
#include <cstdio>

#include "platform/windows_machine.h"
#include "platform/windows_names.h"

namespace rp {

Status windowsHoldCurrentDirectory() {
  std::wstring here;
  if (!systemName(std::wstring_view(L"."), &here)) return Status::success();  // nothing to hold it by
  const HANDLE directory = CreateFileW(here.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (directory == INVALID_HANDLE_VALUE) return Status::success();  // nothing to hold it by
  BY_HANDLE_FILE_INFORMATION about{};
  const bool known = GetFileInformationByHandle(directory, &about) != 0;
  CloseHandle(directory);
  if (!known) return Status::success();
  char name[96];
  std::snprintf(name, sizeof name, "Local\\ruleport-directory-%08lx-%08lx%08lx",
                static_cast<unsigned long>(about.dwVolumeSerialNumber), static_cast<unsigned long>(about.nFileIndexHigh),
                static_cast<unsigned long>(about.nFileIndexLow));
  const HANDLE hold = CreateMutexA(nullptr, FALSE, name);
  if (hold == nullptr) return Status::success();
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(hold);
    return Status::dosError(dos::kSharingViolation);
  }
  return Status::success();  // held until the process ends
}

}  // namespace rp
