/*
 * Turns an errno value into a Status through one stateless switch: path, access and resource
 * failures become DOS errors, while device and medium failures and everything unlisted become
 * critical errors.
 */
#include "platform/posix_errors.h"

#include <cerrno>

namespace rp {

Status statusFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return Status::dosError(dos::kFileNotFound);
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return Status::dosError(dos::kPathNotFound);
    case EMFILE:
    case ENFILE:
      return Status::dosError(dos::kTooManyOpenFiles);
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EOVERFLOW:
      return Status::dosError(dos::kAccessDenied);
    // transferError() in posix_files.cc answers EBADF itself while the descriptor is still open,
    // so from there it arrives here only for a closed one.
    case EBADF:
      return Status::dosError(dos::kInvalidHandle);
    case ENOMEM:
      return Status::dosError(dos::kNotEnoughMemory);
    case ENOEXEC:
      return Status::dosError(dos::kBadFormat);
    case ETXTBSY:
    case EBUSY:
      return Status::dosError(dos::kSharingViolation);
    case EROFS:
      return Status::criticalError(CriticalError::kWriteProtected);
    case ENXIO:
    case ENODEV:
      return Status::criticalError(CriticalError::kUnknownUnit);
#if RULEPORT_HAVE_MEDIUM_ERRORS
    case ENOMEDIUM:
      return Status::criticalError(CriticalError::kDriveNotReady);
    case EMEDIUMTYPE:
      return Status::criticalError(CriticalError::kUnknownMedia);
#endif
    case EPIPE:
      return Status::criticalError(CriticalError::kWriteFault);
    // Zero lands here too, so ask only after a call has failed.
    default:
      return Status::criticalError(CriticalError::kGeneralFailure);
  }
}

}  // namespace rp
