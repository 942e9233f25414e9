// Placeholder until this piece is written.
#include "platform/dos_names.h"
#include <cstdlib>

namespace rp {
Status resolveDosName(std::string_view, std::string*) { std::abort(); }
std::string dosCurrentDirectory() { std::abort(); }
}  // namespace rp
