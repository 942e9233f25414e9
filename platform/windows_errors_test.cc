/*
 * Feeds Windows error codes to statusFromWindowsError() and compares the resulting Status with the
 * expected one. The table covers each way a code can go: shifted into a critical error, mapped by
 * the switch, passed on unchanged as a DOS error, or turned into a general failure.
 */
#include <gtest/gtest.h>

#include "platform/windows_machine.h"

namespace rp {
namespace {

TEST(WindowsErrors, DosErrorsStandCriticalErrorsAndTheLaterOnesAreMapped) {
  struct Case {
    DWORD error;
    Status status;
  };
  // ERROR_NOT_READY is 21; less ERROR_WRITE_PROTECT, 19, it gives critical error 2.
  // ERROR_FILE_EXISTS is 80, not above the limit of 88, and stands as it is.
  // ERROR_INVALID_USER_BUFFER is 1784, has no case of its own and ends as a general failure.
  const Case cases[] = {
      {ERROR_FILE_NOT_FOUND, Status::dosError(dos::kFileNotFound)},
      {ERROR_PATH_NOT_FOUND, Status::dosError(dos::kPathNotFound)},
      {ERROR_TOO_MANY_OPEN_FILES, Status::dosError(dos::kTooManyOpenFiles)},
      {ERROR_ACCESS_DENIED, Status::dosError(dos::kAccessDenied)},
      {ERROR_SHARING_VIOLATION, Status::dosError(dos::kSharingViolation)},
      {ERROR_LOCK_VIOLATION, Status::dosError(dos::kLockViolation)},
      {ERROR_FILE_EXISTS, Status::dosError(80)},
      {ERROR_WRITE_PROTECT, Status::criticalError(CriticalError::kWriteProtected)},
      {ERROR_BAD_UNIT, Status::criticalError(CriticalError::kUnknownUnit)},
      {ERROR_NOT_READY, Status::criticalError(CriticalError::kDriveNotReady)},
      {ERROR_NOT_DOS_DISK, Status::criticalError(CriticalError::kUnknownMedia)},
      {ERROR_OUT_OF_PAPER, Status::criticalError(CriticalError::kOutOfPaper)},
      {ERROR_GEN_FAILURE, Status::criticalError(CriticalError::kGeneralFailure)},
      {ERROR_NO_MEDIA_IN_DRIVE, Status::criticalError(CriticalError::kDriveNotReady)},
      {ERROR_OUTOFMEMORY, Status::dosError(dos::kNotEnoughMemory)},
      {ERROR_INVALID_NAME, Status::dosError(dos::kFileNotFound)},
      {ERROR_FILENAME_EXCED_RANGE, Status::dosError(dos::kPathNotFound)},
      {ERROR_DIRECTORY, Status::dosError(dos::kPathNotFound)},
      {ERROR_ALREADY_EXISTS, Status::dosError(dos::kAccessDenied)},
      {ERROR_DISK_FULL, Status::dosError(dos::kAccessDenied)},
      {ERROR_BAD_EXE_FORMAT, Status::dosError(dos::kBadFormat)},
      {ERROR_BROKEN_PIPE, Status::criticalError(CriticalError::kWriteFault)},
      {ERROR_SUCCESS, Status::criticalError(CriticalError::kGeneralFailure)},
      {ERROR_INVALID_USER_BUFFER, Status::criticalError(CriticalError::kGeneralFailure)},
  };
  for (const Case& c : cases) {
    const Status status = statusFromWindowsError(c.error);
    // Both fields are compared, so a code reported as the wrong kind of error is noticed too.
    EXPECT_EQ(status.error, c.status.error) << c.error;
    EXPECT_EQ(status.critical, c.status.critical) << c.error;
  }
}

}  // namespace
}  // namespace rp
