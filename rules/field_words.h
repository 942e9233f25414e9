// The texts that the record reader gives the fields that no line of the
// record fills: "stop ", "manual" and the empty field. They lie in one
// array with block slack behind them, so that the table writer may read
// them in whole blocks as it reads texts in the store.
#pragma once

#include "textio/block_copy.h"
#include "textio/text.h"

namespace rp {

alignas(16) inline constexpr char kFieldWords[16 + kBlockSlack] = "stop \0manual";

inline constexpr Text kStopField{kFieldWords, 5};
inline constexpr Text kManualField{kFieldWords + 6, 6};
inline constexpr Text kNoField{kFieldWords, 0};

}  // namespace rp
