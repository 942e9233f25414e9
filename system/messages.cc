// Placeholder until this piece is written.
#include "system/messages.h"
#include <cstdlib>

namespace rp {
std::optional<std::string_view> messageText(uint16_t) { std::abort(); }
}  // namespace rp
