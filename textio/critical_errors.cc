#include "textio/critical_errors.h"

namespace rp {

uint8_t criticalErrorNumber(CriticalError error, bool characterDevice) {
  switch (error) {
    case CriticalError::kWriteProtected:
    case CriticalError::kSharingViolation:
    case CriticalError::kLockViolation:
      return 70;  // permission denied
    case CriticalError::kUnknownUnit:
      return 68;  // device unavailable
    case CriticalError::kOutOfPaper:
      return 27;  // out of paper
    case CriticalError::kWriteFault:
      return 25;  // device fault
    case CriticalError::kDriveNotReady:
      return characterDevice ? 24 : 71;  // device timeout : disk not ready
    case CriticalError::kUnknownMedia:
      return characterDevice ? 57 : 72;  // device I/O error : disk-media error
    default:
      return 57;  // device I/O error
  }
}

}  // namespace rp
