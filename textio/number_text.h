// The text form of a single-precision number, as the count line shows it.
#pragma once

#include <string>

namespace rp {

// A sign ("-" or a blank) and the number in plain or exponent form, at most
// 13 bytes: 0 gives " 0", 0.5 gives " .5", 12345678 gives " 1.234568E+07".
std::string numberText(float value);

}  // namespace rp
