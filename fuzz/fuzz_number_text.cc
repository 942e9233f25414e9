// numberText on every finite single-precision value, against a text made
// here from the value's exact decimal expansion.
//
// Input: 4 bytes, the value's bit pattern (little-endian); NaN and the
// infinities are skipped. The reference never uses floating point: it takes
// the sign, exponent and mantissa from the bits, writes m * 2^e out exactly
// with a small big integer, and applies the rules of the number text to the
// digits: 16 significant digits (rounded on the 17th), trailing zeros
// dropped, 7 kept with the 8th rounding half up, then the plain or the
// exponent form behind the sign.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "textio/number_text.h"

namespace {

// A non-negative integer in base 10^9, least significant limb first.
class BigNumber {
 public:
  explicit BigNumber(uint32_t value) : limbs_{value % kBase, value / kBase} { trim(); }

  void multiply(uint32_t factor) {
    uint64_t carry = 0;
    for (uint32_t& limb : limbs_) {
      uint64_t product = uint64_t{limb} * factor + carry;
      limb = static_cast<uint32_t>(product % kBase);
      carry = product / kBase;
    }
    while (carry != 0) {
      limbs_.push_back(static_cast<uint32_t>(carry % kBase));
      carry /= kBase;
    }
  }

  std::string decimal() const {
    std::string digits = std::to_string(limbs_.back());
    for (size_t i = limbs_.size() - 1; i-- > 0;) {
      std::string limb = std::to_string(limbs_[i]);
      digits.append(9 - limb.size(), '0');
      digits += limb;
    }
    return digits;
  }

 private:
  static constexpr uint32_t kBase = 1000000000;
  void trim() {
    while (limbs_.size() > 1 && limbs_.back() == 0) limbs_.pop_back();
  }
  std::vector<uint32_t> limbs_;
};

// Adds 1 to the last digit of digits, with carry; true when the carry went
// out of the first digit (the digits are then all zeros).
bool roundUp(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return false;
    }
    digits[i] = '0';
  }
  return true;
}

void dropTrailingZeros(std::string& digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

// Keeps the first n digits, rounding half up on the next one. E grows by one
// when the carry leaves the first digit.
void keepDigits(std::string& digits, size_t n, int& exponent) {
  if (digits.size() <= n) return;
  bool up = digits[n] >= '5';
  digits.resize(n);
  if (up && roundUp(digits)) {
    digits = "1";
    ++exponent;
  }
}

std::string expected(uint32_t bits) {
  const bool negative = (bits >> 31) != 0;
  const uint32_t biased = (bits >> 23) & 0xFF;
  const uint32_t fraction = bits & 0x7FFFFF;
  const uint32_t mantissa = biased == 0 ? fraction : fraction | 0x800000;
  if (mantissa == 0) return " 0";
  // The magnitude is mantissa * 2^power.
  const int power = biased == 0 ? -149 : static_cast<int>(biased) - 150;

  // Exact digits and E with magnitude = 0.d1d2... * 10^E.
  BigNumber exact(mantissa);
  int exponent;
  // m * 2^k, or m * 2^-k = m * 5^k / 10^k; in steps of 2^29 and 5^13, the
  // largest powers below 2^32.
  for (int k = power >= 0 ? power : -power; k > 0;) {
    const int step = power >= 0 ? std::min(k, 29) : std::min(k, 13);
    uint32_t factor = 1;
    for (int i = 0; i < step; ++i) factor *= power >= 0 ? 2 : 5;
    exact.multiply(factor);
    k -= step;
  }
  std::string digits = exact.decimal();
  exponent = static_cast<int>(digits.size()) + (power >= 0 ? 0 : power);

  keepDigits(digits, 16, exponent);
  dropTrailingZeros(digits);
  keepDigits(digits, 7, exponent);
  dropTrailingZeros(digits);

  const int n = static_cast<int>(digits.size());
  std::string text(1, negative ? '-' : ' ');
  const int x = exponent - n;
  if (x < -7 || x > 7 || exponent > 7) {
    text += digits[0];
    if (n > 1) text += "." + digits.substr(1);
    int shown = exponent - 1;
    text += shown >= 0 ? "E+" : "E-";
    if (shown < 0) shown = -shown;
    std::string power10 = std::to_string(shown);
    if (power10.size() < 2) power10.insert(0, "0");
    text += power10;
  } else if (exponent <= 0) {
    text += "." + std::string(static_cast<size_t>(-exponent), '0') + digits;
  } else if (exponent >= n) {
    text += digits + std::string(static_cast<size_t>(exponent - n), '0');
  } else {
    text += digits.substr(0, static_cast<size_t>(exponent)) + "." +
            digits.substr(static_cast<size_t>(exponent));
  }
  return text;
}

// Fills the stack that the next call will use with digits, so that a read
// of bytes that numberText never wrote sees digits every time rather than
// whatever an earlier call left there.
[[gnu::noinline]] void paintStack() {
  volatile char area[4096];
  for (size_t i = 0; i < sizeof area; ++i) area[i] = '7';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint32_t bits = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
                        uint32_t{data[3]} << 24;
  if (((bits >> 23) & 0xFF) == 0xFF) return 0;  // NaN or an infinity
  float value;
  std::memcpy(&value, &bits, sizeof value);

  const std::string want = expected(bits);
  paintStack();
  const std::string got = rp::numberText(value);
  char pattern[16];
  std::snprintf(pattern, sizeof pattern, "%08X", static_cast<unsigned>(bits));
  rp::fuzz::check(got == want, "numberText gives the text of the exact value", [&] {
    return std::string("bits: ") + pattern + "\n" + rp::fuzz::shown("want", want) +
           rp::fuzz::shown("got", got);
  });
  rp::fuzz::check(got.size() <= 13, "numberText is at most 13 bytes",
                  [&] { return rp::fuzz::shown("got", got); });
  return 0;
}
