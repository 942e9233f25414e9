// The step address that a fatal message names: where in the program's own
// code the failure was raised.
#pragma once

#include <array>
#include <string_view>

#include "system/steps.h"

namespace rp {

// Two groups of four upper-case hex digits joined by ":" ("1000:0150").
// The segment is fixed; the offset is the step number times 10h, so every
// step has a pair of its own and Step::kStart, the start of the run before
// any step, is 1000:0000.
struct StepAddress {
  std::array<char, 9> bytes;
  std::string_view text() const { return {bytes.data(), bytes.size()}; }
};

StepAddress stepAddress(Step step);

}  // namespace rp
