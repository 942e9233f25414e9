// The control bytes that line input and output give a meaning of their own.
#pragma once

namespace rp {

constexpr unsigned char kNul = 0x00;    // dropped from a line that is read
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;     // CR or CR LF ends a line
constexpr unsigned char kCtrlZ = 0x1A;  // ends the data of a file that is read

}  // namespace rp
