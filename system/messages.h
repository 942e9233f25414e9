// The message table: every text that the fatal messages and prompts use,
// as code page 437 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace rp {

// The text of the first record with number, or none.
std::optional<std::string_view> messageText(uint16_t number);

}  // namespace rp
