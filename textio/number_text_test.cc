#include "textio/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rp {
namespace {

struct Case {
  float value;
  const char* text;
};

// The count line's values and the forms that the rules give around them.
constexpr Case kCases[] = {
    {0.0f, " 0"},
    {-0.0f, " 0"},
    {1.0f, " 1"},
    // Every whole count below ten million is plain.
    {2.0f, " 2"},
    {10.0f, " 10"},
    {100.0f, " 100"},
    {4711.0f, " 4711"},
    {1000000.0f, " 1000000"},
    {9999990.0f, " 9999990"},
    {-3.0f, "-3"},
    {9999999.0f, " 9999999"},
    {10000000.0f, " 1E+07"},
    {10000001.0f, " 1E+07"},
    {10000004.0f, " 1E+07"},
    {10000005.0f, " 1.000001E+07"},
    {12345678.0f, " 1.234568E+07"},
    {16777216.0f, " 1.677722E+07"},
    {20000000.0f, " 2E+07"},
    {0.5f, " .5"},
    {1.5f, " 1.5"},
    {0.00001f, " .00001"},
    {1e20f, " 1E+20"},
    // 7 digits are kept, rounded half up on the eighth.
    {1234567.5f, " 1234568"},
    {0.1f, " .1"},
    {0.99999994f, " .9999999"},
    {65535.99609375f, " 65536"},
    // A carry out of the first digit leaves the one digit 1.
    {99999.99609375f, " 100000"},
    // The edges of the plain form.
    {0.0000001f, " .0000001"},
    {0.00000001f, " 1E-08"},
    {0.00000012345f, " 1.2345E-07"},
    {1e-10f, " 1E-10"},
    {-0.25f, "-.25"},
    {100230.625f, " 100230.6"},
    {1.5e-5f, " .000015"},
    {123456.7f, " 123456.7"},
    // The widest texts: 13 bytes.
    {3.4028235e38f, " 3.402823E+38"},
    {-3.4028235e38f, "-3.402823E+38"},
    {1.401298e-45f, " 1.401298E-45"},
};

TEST(NumberText, GivesTheFormOfEachValue) {
  for (const Case& c : kCases) {
    EXPECT_EQ(numberText(c.value), c.text) << "value " << c.value;
  }
}

TEST(NumberText, NonFiniteValuesGiveAWordAndDoNotFail) {
  EXPECT_EQ(numberText(INFINITY), " INF");
  EXPECT_EQ(numberText(-INFINITY), "-INF");
  EXPECT_EQ(numberText(NAN), " NAN");
}

}  // namespace
}  // namespace rp
