// Windows errors in the system's terms; see windows_machine.h.
#include "platform/windows_machine.h"

namespace rp {

Status statusFromWindowsError(DWORD error) {
  // The critical errors, in the order of interrupt 24h's codes.
  if (error >= ERROR_WRITE_PROTECT && error <= ERROR_GEN_FAILURE) {
    return Status::criticalError(static_cast<CriticalError>(error - ERROR_WRITE_PROTECT));
  }
  switch (error) {
    case ERROR_SUCCESS:  // a failure that gave no reason
      return Status::criticalError(CriticalError::kGeneralFailure);
    case ERROR_OUTOFMEMORY:
      return Status::dosError(dos::kNotEnoughMemory);
    case ERROR_INVALID_NAME:
      return Status::dosError(dos::kFileNotFound);
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
      return Status::dosError(dos::kPathNotFound);
    case ERROR_ALREADY_EXISTS:
    case ERROR_DISK_FULL:  // met while opening or creating
      return Status::dosError(dos::kAccessDenied);
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
      return Status::dosError(dos::kBadFormat);
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return Status::criticalError(CriticalError::kWriteFault);
    case ERROR_NO_MEDIA_IN_DRIVE:
      return Status::criticalError(CriticalError::kDriveNotReady);
    default:
      break;
  }
  if (error <= 88) return Status::dosError(static_cast<uint16_t>(error));
  return Status::criticalError(CriticalError::kGeneralFailure);
}

}  // namespace rp
