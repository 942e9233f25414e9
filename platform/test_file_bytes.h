// For tests of either host side: a whole file's bytes written and read
// back by host path, with no line-end conversion.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace rp {

inline void writeFileBytes(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

inline std::string readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace rp
