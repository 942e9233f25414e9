/*
 * Maps a critical error to its error number in one switch; only kDriveNotReady and kUnknownMedia
 * also look at characterDevice.
 */
#include "textio/critical_errors.h"

#include "system/fatal_code.h"

namespace rp {

FatalCode criticalErrorNumber(CriticalError error, bool characterDevice) {
  switch (error) {
    case CriticalError::kWriteProtected:
    case CriticalError::kSharingViolation:
    case CriticalError::kLockViolation:
      return error::kPermissionDenied;
    case CriticalError::kUnknownUnit:
      return error::kDeviceUnavailable;
    case CriticalError::kOutOfPaper:
      return error::kOutOfPaper;
    case CriticalError::kWriteFault:
      return error::kDeviceFault;
    case CriticalError::kDriveNotReady:
      return characterDevice ? error::kDeviceTimeout : error::kDiskNotReady;
    case CriticalError::kUnknownMedia:
      return characterDevice ? error::kDeviceIoError : error::kDiskMediaError;
    // Errors without a case of their own, such as kCrcError or kSeekError, come here and give the
    // same number for disks and devices.
    default:
      return error::kDeviceIoError;
  }
}

}  // namespace rp
