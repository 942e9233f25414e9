// Placeholder until this piece is written.
#include "textio/number_text.h"
#include <cstdlib>

namespace rp {
std::string numberText(float) { std::abort(); }
}  // namespace rp
