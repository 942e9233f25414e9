// The number text: 16 significant digits of the exact value, rounded half
// up to at most 7, in plain or exponent form.
#include "textio/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace rp {

std::string numberText(float value) {
  std::string text(1, std::signbit(value) && value != 0.0f ? '-' : ' ');
  if (value == 0.0f) return text + "0";
  if (!std::isfinite(value)) return text + (std::isnan(value) ? "NAN" : "INF");

  // d1.d2...d16e±x, correctly rounded from the exact value of the float.
  char expansion[32];
  double magnitude = std::fabs(static_cast<double>(value));
  auto [end, ec] = std::to_chars(expansion, expansion + sizeof expansion, magnitude,
                                 std::chars_format::scientific, 15);
  (void)ec;  // 32 bytes hold every double at 16 digits
  char digits[16];
  int n = 0;
  const char* c = expansion;
  for (; c < end && *c != 'e'; ++c) {
    if (*c != '.') digits[n++] = *c;
  }
  // The exponent behind 'e': a sign and at least two digits, up to end (the
  // expansion is not zero-terminated).
  bool negative = c + 1 < end && c[1] == '-';
  int e = 0;
  for (const char* d = c + 2; d < end; ++d) e = e * 10 + (*d - '0');
  if (negative) e = -e;
  // The magnitude is 0.d1d2... times 10 to the power e.
  ++e;

  while (n > 1 && digits[n - 1] == '0') --n;
  if (n > 7) {
    bool up = digits[7] >= '5';
    n = 7;
    for (int i = n - 1; up && i >= 0; --i) {
      up = digits[i] == '9';
      digits[i] = up ? '0' : static_cast<char>(digits[i] + 1);
    }
    if (up) {  // the carry went out of d1
      digits[0] = '1';
      n = 1;
      ++e;
    }
    while (n > 1 && digits[n - 1] == '0') --n;
  }

  int x = e - n;
  if (x < -7 || x > 7 || e > 7) {
    text += digits[0];
    if (n > 1) {
      text += '.';
      text.append(digits + 1, static_cast<size_t>(n - 1));
    }
    int power = e - 1;
    text += 'E';
    text += power >= 0 ? '+' : '-';
    power = std::abs(power);
    if (power < 10) text += '0';
    text += std::to_string(power);
  } else if (e <= 0) {
    text += '.';
    text.append(static_cast<size_t>(-e), '0');
    text.append(digits, static_cast<size_t>(n));
  } else if (e >= n) {
    text.append(digits, static_cast<size_t>(n));
    text.append(static_cast<size_t>(e - n), '0');
  } else {
    text.append(digits, static_cast<size_t>(e));
    text += '.';
    text.append(digits + e, static_cast<size_t>(n - e));
  }
  return text;
}

}  // namespace rp
