// The steps of the program's own code. Each has one step address (see
// system/step_address.h); a failure names the step that was running, which
// is the step of the last keyboard check.
#pragma once

#include <cstdint>

namespace rp {

// Four bytes wide, so that a check sets the step with one store of a
// constant.
enum class Step : uint32_t {
  kStart = 0,  // before the first step of the run
  // The run: the banner, the copy, the first line, the table and the count.
  kClearScreen = 0x0010,
  kWriteTitle,
  kSetVersion,
  kWriteCredit,
  kWriteHomePage,
  kReadArgument,
  kSetQuote,
  kSetSeparator,
  kCopyFilterFile,
  kOpenWorkingCopy,
  kReadFirstLine,
  kWriteFirstLineFile,
  kStartRuleTable,
  kSetCount,
  kTestEndOfFile,
  kWriteEndOfMarks,
  kWriteCount,
  kCloseFiles,
  // The conversion of one record.
  kReadRuleRecord = 0x0040,
  kWriteMark,
  kWriteRuleRow,
  kAddToCount,
  // Writing the first-line file and starting the table.
  kOpenFirstLineFile = 0x0060,
  kWriteFirstLine,
  kCloseFirstLineFile,
  kOpenRuleTable,
  kWriteHeaderField,  // + the column, for each field of the header row
  // The record reader.
  kReadRuleLine = 0x0080,
  kTestRuleLine,
  kSetRule,
  kWriteRuleWrong,
  kStopAfterRuleWrong,
  kReadTransferLine,
  kTestTransferLine,
  kSetTransfer,
  kReadCandidateLine,
  kTestStopLine,
  kSetStop,
  kReadInOutcoming,
  kSetInOutcoming,
  kReadManualLine,
  kTestManualLine,
  kSetManual,
  kReadWhat,
  kSetWhat,
  kReadContains,
  kReadValue,
  kReadConjunction,
  kReadWhat2,
  kReadContains2,
  kReadValue2,
  // The rule table writer.
  kWriteField = 0x00C0,  // + the column, for each field of a row
};

constexpr Step operator+(Step step, int offset) {
  return static_cast<Step>(static_cast<uint32_t>(step) + offset);
}

}  // namespace rp
