/*
 * Checks criticalErrorNumber() against a table of expected numbers, calling it twice for each row,
 * once as for a disk file and once as for a character device.
 */
#include "textio/critical_errors.h"

#include <gtest/gtest.h>

namespace rp {
namespace {

struct Case {
  CriticalError error;
  uint8_t disk;
  uint8_t device;  // reported for a character device (the printer)
};

// The two columns differ in two rows only: kDriveNotReady gives 71 or 24, and kUnknownMedia 72 or
// 57.
constexpr Case kCases[] = {
    {CriticalError::kWriteProtected, 70, 70},
    {CriticalError::kUnknownUnit, 68, 68},
    {CriticalError::kDriveNotReady, 71, 24},
    {CriticalError::kUnknownCommand, 57, 57},
    {CriticalError::kCrcError, 57, 57},
    {CriticalError::kBadRequest, 57, 57},
    {CriticalError::kSeekError, 57, 57},
    {CriticalError::kUnknownMedia, 72, 57},
    {CriticalError::kSectorNotFound, 57, 57},
    {CriticalError::kOutOfPaper, 27, 27},
    {CriticalError::kWriteFault, 25, 25},
    {CriticalError::kReadFault, 57, 57},
    {CriticalError::kGeneralFailure, 57, 57},
    {CriticalError::kSharingViolation, 70, 70},
    {CriticalError::kLockViolation, 70, 70},
};

TEST(CriticalErrorNumber, FollowsTheTableForDisksAndDevices) {
  for (const Case& c : kCases) {
    // Goes into the failure message, because the compared numbers alone do not tell the row: many
    // rows expect 57.
    int code = static_cast<int>(c.error);
    EXPECT_EQ(criticalErrorNumber(c.error, false), c.disk) << "critical error " << code;
    EXPECT_EQ(criticalErrorNumber(c.error, true), c.device) << "critical error " << code;
  }
}

}  // namespace
}  // namespace rp
