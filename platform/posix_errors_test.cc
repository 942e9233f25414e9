/*
 * Checks statusFromErrno() against a table of host errors, comparing both the DOS error number and
 * the optional critical error of each Status. The DOS numbers are literals, so a changed dos::
 * constant shows up as a failure.
 */
#include "platform/posix_errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace rp {
namespace {

TEST(PosixErrors, EachHostErrorAsADosUserKnowsIt) {
  struct Case {
    // Printed when a check fails, since all rows share the same two checks.
    const char* name;
    int err;
    // Zero where a critical error is expected: EROFS gives 0 with kWriteProtected, while ENOENT
    // gives 2 with no critical error.
    uint16_t error;
    std::optional<CriticalError> critical;
  };
  // The medium rows depend on the same macro as the switch, so the two must change together.
  const Case cases[] = {
      {"ENOENT", ENOENT, 2, std::nullopt},
      {"ENOTDIR", ENOTDIR, 3, std::nullopt},
      {"ENAMETOOLONG", ENAMETOOLONG, 3, std::nullopt},
      {"ELOOP", ELOOP, 3, std::nullopt},
      {"EMFILE", EMFILE, 4, std::nullopt},
      {"ENFILE", ENFILE, 4, std::nullopt},
      {"EACCES", EACCES, 5, std::nullopt},
      {"EPERM", EPERM, 5, std::nullopt},
      {"EISDIR", EISDIR, 5, std::nullopt},
      {"EEXIST", EEXIST, 5, std::nullopt},
      {"ENOSPC", ENOSPC, 5, std::nullopt},
      {"EDQUOT", EDQUOT, 5, std::nullopt},
      {"EFBIG", EFBIG, 5, std::nullopt},
      {"EOVERFLOW", EOVERFLOW, 5, std::nullopt},
      {"EBADF", EBADF, 6, std::nullopt},
      {"ENOMEM", ENOMEM, 8, std::nullopt},
      {"ENOEXEC", ENOEXEC, 11, std::nullopt},
      {"ETXTBSY", ETXTBSY, 32, std::nullopt},
      {"EBUSY", EBUSY, 32, std::nullopt},
      {"EROFS", EROFS, 0, CriticalError::kWriteProtected},
      {"ENXIO", ENXIO, 0, CriticalError::kUnknownUnit},
      {"ENODEV", ENODEV, 0, CriticalError::kUnknownUnit},
#if RULEPORT_HAVE_MEDIUM_ERRORS
      {"ENOMEDIUM", ENOMEDIUM, 0, CriticalError::kDriveNotReady},
      {"EMEDIUMTYPE", EMEDIUMTYPE, 0, CriticalError::kUnknownMedia},
#elif defined(ENOMEDIUM)
      // A build without them takes them as every other error.
      {"ENOMEDIUM, not mapped", ENOMEDIUM, 0, CriticalError::kGeneralFailure},
#endif
      {"EPIPE", EPIPE, 0, CriticalError::kWriteFault},
      {"EIO", EIO, 0, CriticalError::kGeneralFailure},
      {"EINVAL, as every other", EINVAL, 0, CriticalError::kGeneralFailure},
  };
  // EXPECT rather than ASSERT lets the rows after a wrong one still run.
  for (const Case& c : cases) {
    const Status status = statusFromErrno(c.err);
    EXPECT_EQ(status.error, c.error) << c.name;
    EXPECT_EQ(status.critical, c.critical) << c.name;
  }
}

}  // namespace
}  // namespace rp
