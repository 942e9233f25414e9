// The codes that a failure ends the run with, by name.
#pragma once

#include <cstdint>

namespace rp {

// An error number from 1 to 255, or an internal code from 9000h up (the
// internal codes are the message records of system/messages.h).
using FatalCode = uint16_t;

// The error numbers that the program raises; the message of n is record
// 1000h + n of the message table.
namespace error {
constexpr FatalCode kIllegalFunctionCall = 5;
constexpr FatalCode kOutOfMemory = 7;
constexpr FatalCode kDivisionByZero = 11;
constexpr FatalCode kOutOfStringSpace = 14;
constexpr FatalCode kDeviceTimeout = 24;
constexpr FatalCode kDeviceFault = 25;
constexpr FatalCode kOutOfPaper = 27;
constexpr FatalCode kBadFileNameOrNumber = 52;
constexpr FatalCode kFileNotFound = 53;
constexpr FatalCode kBadFileMode = 54;
constexpr FatalCode kFileAlreadyOpen = 55;
constexpr FatalCode kDeviceIoError = 57;
constexpr FatalCode kDiskFull = 61;
constexpr FatalCode kInputPastEnd = 62;
constexpr FatalCode kTooManyFiles = 67;
constexpr FatalCode kDeviceUnavailable = 68;
constexpr FatalCode kPermissionDenied = 70;
constexpr FatalCode kDiskNotReady = 71;
constexpr FatalCode kDiskMediaError = 72;
constexpr FatalCode kPathFileAccessError = 75;
constexpr FatalCode kPathNotFound = 76;
}  // namespace error

}  // namespace rp
