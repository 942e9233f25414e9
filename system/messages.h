// The message table: every text that the fatal messages and prompts use,
// as code page 437 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rp {

// Record numbers of the pieces that the end of the process puts together.
namespace message {
constexpr uint16_t kErrorBase = 0x1000;       // + error number n: the message of n
constexpr uint16_t kNoMessage = 0x10FF;       // for a code without a record
constexpr uint16_t kContinuePrompt = 0x8007;
constexpr uint16_t kIn = 0x8008;
constexpr uint16_t kLine = 0x800A;
constexpr uint16_t kModule = 0x800B;
constexpr uint16_t kAtAddress = 0x800C;
constexpr uint16_t kInterrupted = 0x800D;
constexpr uint16_t kStop = 0x9006;             // stopRun()
constexpr uint16_t kOutOfStack = 0x9007;       // the start: too little stack left
constexpr uint16_t kNoLineNumber = 0x9400;
constexpr uint16_t kVersionTooOld = 0x9800;    // the start; from here on no location text
constexpr uint16_t kNoTextStoreRoom = 0x9802;  // the start
constexpr uint16_t kMemoryBlocksBroken = 0x9803;  // the start
constexpr uint16_t kStackOverflow = 0x9A00;   // low-level failure R6000
constexpr uint16_t kDivideByZero = 0x9A03;    // low-level failure R6003
constexpr uint16_t kRuntimeError = 0x9AFF;    // first piece of every low-level failure
}  // namespace message

// The text of the first record with number, or none.
std::optional<std::string_view> messageText(uint16_t number);

// The message of a fatal code: the record 1000h + code for a code below 256,
// else the record of the code itself; the text of record 10FFh when there
// is no such record.
std::string_view messageOfCode(uint16_t code);

}  // namespace rp
