// The machine's own terms: handles, DOS error codes and critical errors.
//
// Everything above platform/ speaks to the machine in these terms only, so that
// the program's code reads like a DOS program and only the POSIX side knows
// about errno, termios or escape sequences.
#pragma once

#include <cstdint>
#include <optional>

namespace rp {

// A system file handle. 0 to 4 are the standard handles.
using Handle = int;
constexpr Handle kStandardInput = 0;
constexpr Handle kStandardOutput = 1;

// DOS error codes (the extended error of function 59h).
namespace dos {
constexpr uint16_t kFileNotFound = 2;
constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kTooManyOpenFiles = 4;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidHandle = 6;
constexpr uint16_t kNotEnoughMemory = 8;
constexpr uint16_t kBadFormat = 11;
constexpr uint16_t kInvalidDrive = 15;
constexpr uint16_t kSharingViolation = 32;
constexpr uint16_t kLockViolation = 33;
constexpr uint16_t kCannotMake = 82;  // the directory takes no new entry
}  // namespace dos

// The errors that reach the critical-error handler (interrupt 24h), by the
// low byte of DI.
enum class CriticalError : uint8_t {
  kWriteProtected = 0x00,
  kUnknownUnit = 0x01,
  kDriveNotReady = 0x02,
  kUnknownCommand = 0x03,
  kCrcError = 0x04,
  kBadRequest = 0x05,
  kSeekError = 0x06,
  kUnknownMedia = 0x07,
  kSectorNotFound = 0x08,
  kOutOfPaper = 0x09,
  kWriteFault = 0x0A,
  kReadFault = 0x0B,
  kGeneralFailure = 0x0C,
  kSharingViolation = 0x0D,
  kLockViolation = 0x0E,
};

// The outcome of one system call: success, a DOS error code, or a critical
// error that the system reported through the critical-error handler.
struct Status {
  uint16_t error = 0;                     // DOS error code; 0 when none
  std::optional<CriticalError> critical;  // set when the call met a critical error

  bool ok() const { return error == 0 && !critical; }
  static Status success() { return {}; }
  static Status dosError(uint16_t code) { return {code, std::nullopt}; }
  static Status criticalError(CriticalError e) { return {0, e}; }
};

// Function 44h, AL = 00h: what a handle is.
struct DeviceInfo {
  bool characterDevice = false;  // bit 7
  bool consoleInput = false;     // bit 0, character devices only
  bool consoleOutput = false;    // bit 1, character devices only
};

// Function 30h.
struct DosVersion {
  uint8_t major = 0;
  uint8_t minor = 0;
};

}  // namespace rp
