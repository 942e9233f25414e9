/*
 * Checks the form of step addresses on a sample of steps, then exact values. The exact values also
 * pin the numbering in system/steps.h: a step inserted ahead of a listed one in the same group
 * moves its address and fails here.
 */
#include "system/step_address.h"

#include <gtest/gtest.h>

#include <string>

namespace rp {
namespace {

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The + 11 entries are the last of twelve columns, counted from 0.
constexpr Step kSomeSteps[] = {
    Step::kStart,          Step::kClearScreen,       Step::kCopyFilterFile,
    Step::kCloseFiles,     Step::kReadRuleRecord,    Step::kWriteHeaderField + 11,
    Step::kReadRuleLine,   Step::kStopAfterRuleWrong, Step::kReadValue2,
    Step::kWriteField,     Step::kWriteField + 11,
};

TEST(StepAddress, IsTwoGroupsOfFourUpperCaseHexDigits) {
  for (Step step : kSomeSteps) {
    // Copied at once, because text() only views the temporary StepAddress, which is gone after
    // this statement.
    std::string text(stepAddress(step).text());
    // The indexes below reach 8.
    ASSERT_EQ(text.size(), 9u) << text;
    EXPECT_EQ(text[4], ':') << text;
    for (size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_TRUE(isUpperHex(text[i])) << text;
  }
}

// Step::kWriteHeaderField is 64h, so column 11 is 6Fh and its offset 06F0h.
TEST(StepAddress, OneStepOnePairAndEveryStepItsOwn) {
  struct Case {
    Step step;
    const char* address;
  } cases[] = {
      {Step::kStart, "1000:0000"},
      {Step::kClearScreen, "1000:0100"},
      {Step::kCopyFilterFile, "1000:0180"},
      {Step::kCloseFiles, "1000:0210"},
      {Step::kReadRuleRecord, "1000:0400"},
      {Step::kWriteHeaderField + 11, "1000:06F0"},
      {Step::kReadRuleLine, "1000:0800"},
      {Step::kStopAfterRuleWrong, "1000:0840"},
      {Step::kReadValue2, "1000:0970"},
      {Step::kWriteField, "1000:0C00"},
      {Step::kWriteField + 11, "1000:0CB0"},
  };
  for (const Case& c : cases) EXPECT_EQ(stepAddress(c.step).text(), c.address);
}

TEST(StepAddress, KeepsLeadingZerosAndShowsLettersUpperCase) {
  EXPECT_EQ(stepAddress(Step::kStart).text(), "1000:0000");
  EXPECT_EQ(stepAddress(Step::kWriteField + 11).text(), "1000:0CB0");
}

}  // namespace
}  // namespace rp
