#include "system/step_address.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rp {
namespace {

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

constexpr Step kSomeSteps[] = {
    Step::kStart,          Step::kClearScreen,       Step::kCopyFilterFile,
    Step::kCloseFiles,     Step::kReadRuleRecord,    Step::kWriteHeaderField + 11,
    Step::kReadRuleLine,   Step::kStopAfterRuleWrong, Step::kReadLastLine + 5,
    Step::kWriteField,     Step::kWriteField + 11,
};

TEST(StepAddress, IsTwoGroupsOfFourUpperCaseHexDigits) {
  for (Step step : kSomeSteps) {
    std::string text(stepAddress(step).text());
    ASSERT_EQ(text.size(), 9u) << text;
    EXPECT_EQ(text[4], ':') << text;
    for (size_t i : {0, 1, 2, 3, 5, 6, 7, 8}) EXPECT_TRUE(isUpperHex(text[i])) << text;
  }
}

TEST(StepAddress, OneStepOnePairAndEveryStepItsOwn) {
  std::set<std::string> seen;
  for (Step step : kSomeSteps) {
    std::string text(stepAddress(step).text());
    EXPECT_EQ(text, std::string(stepAddress(step).text()));
    EXPECT_TRUE(seen.insert(text).second) << "shared by two steps: " << text;
  }
}

TEST(StepAddress, KeepsLeadingZerosAndShowsLettersUpperCase) {
  EXPECT_EQ(stepAddress(Step::kStart).text(), "1000:0000");
  EXPECT_EQ(stepAddress(Step::kWriteField + 11).text(), "1000:0CB0");
}

}  // namespace
}  // namespace rp
