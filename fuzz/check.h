// Stopping a fuzz run when a property does not hold.
//
// libFuzzer keeps the input of any run that aborts, so a broken property is
// reported like a crash: the message says which property and shows the bytes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace rp::fuzz {

// The bytes with every byte outside 20h..7Eh (and the backslash) written as
// \xNN, so that a message shows control bytes and NULs.
inline std::string visible(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  return shown;
}

[[noreturn]] inline void fail(std::string_view property, std::string_view detail) {
  std::fprintf(stderr, "\nproperty broken: %.*s\n%.*s\n", static_cast<int>(property.size()),
               property.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

// Aborts with property when holds is false.
inline void check(bool holds, std::string_view property) {
  if (!holds) fail(property, {});
}

// Aborts with property and the text that detail() makes when holds is
// false; detail runs only then, so a check costs nothing when it holds.
template <typename Detail>
inline void check(bool holds, std::string_view property, Detail&& detail) {
  if (!holds) fail(property, detail());
}

// "name: <bytes>" lines for a detail message.
inline std::string shown(std::string_view name, std::string_view bytes) {
  return std::string(name) + ": \"" + visible(bytes) + "\"\n";
}

}  // namespace rp::fuzz
