/*
 * Checks the small writers of POV-Ray lines and the test for whether two numbers would be written
 * alike. The line writers print into a stream in memory, whose contents are compared whole, spaces
 * included. The comparison of numbers is first tried on chosen pairs and then on many random ones,
 * with the formatted texts themselves as the judge.
 */
#include "forms/povray_text.h"

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace huva {
namespace {

std::string written(const std::function<void(OutputStream&)>& write) {
  OutputStream out = OutputStream::inMemory();
  write(out);
  // The stream is flushed before its contents are read, so that nothing still buffered is missed.
  out.flush();
  return out.contents();
}

struct ShapeCase {
  std::function<void(OutputStream&)> write;
  std::string expected;
};

// A number that is not negative gets a space where the minus would stand, hence two spaces before
// 0.5 but one before -2.0. At precision 0 the decimal point goes too. The three indents add up to
// 6 + 9 + 12 = 27 spaces.
TEST(PovrayTextTest, ShapeLines) {
  const ShapeCase cases[] = {
      {[](auto& o) { writeTranslate(o, 1, 1.5, -2, 0.5); }, "translate < 1.5 -2.0  0.5>\n"},
      {[](auto& o) { writeScale(o, 1, 1.5, -2, 0.5); }, "scale     < 1.5 -2.0  0.5>\n"},
      {[](auto& o) { writeRotate(o, 1, 0, -90, 0); }, "rotate    < 0.0 -90.0  0.0>\n"},
      {[](auto& o) { writeSphere(o, 1, 1, 2, -3, 0.5); }, "sphere { < 1.0  2.0 -3.0>  0.5 }\n"},
      {[](auto& o) { writePlane(o, 2, 1, 0, 0, 1.99); }, "plane { < 1.00  0.00  0.00>  1.99 }\n"},
      {[](auto& o) { writeInversePlane(o, 0, 1, 0, 0, 2); }, "plane { < 1  0  0>  2 inverse }\n"},
      {[](auto& o) {
         writeIndent6(o);
         writeIndent9(o);
         writeIndent12(o);
       },
       std::string(27, ' ')},
  };
  for (const ShapeCase& c : cases) EXPECT_EQ(c.expected, written(c.write));
}

// A NaN or an infinity leaves its place empty and is counted, while the separators around it stay.
TEST(PovrayTextTest, ShapeLinesCountNonFiniteNumbers) {
  OutputStream out = OutputStream::inMemory();
  writeSphere(out, 1, std::numeric_limits<double>::quiet_NaN(), 0, 0,
              std::numeric_limits<double>::infinity());
  out.flush();
  EXPECT_EQ(2u, out.nonFiniteNumbers());
  EXPECT_EQ("sphere { <  0.0  0.0>  }\n", out.contents());
}

TEST(PovrayTextTest, WrittenAlikeTakesSignedZerosForOne) {
  EXPECT_TRUE(writtenAlike(2, -0.001, 0.001));
  EXPECT_TRUE(writtenAlike(2, 1.004, 1.001));
  EXPECT_FALSE(writtenAlike(2, 1.006, 1.001));
  EXPECT_FALSE(writtenAlike(0, -1, 1));
}

// Pairs about one unit of the last decimal apart, where the quick answer for
// numbers far apart meets the comparison of the texts: both must agree with
// the texts themselves, at every precision and scale.
TEST(PovrayTextTest, WrittenAlikeAgreesWithTheTextsNearOneUnitApart) {
  // The fixed seed gives the same pairs on every run, so a failure can be repeated.
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> unitsApart(0.9, 1.1);
  std::uniform_real_distribution<double> start(-2.0, 2.0);
  for (int precision = 0; precision <= 10; ++precision) {
    const double unit = std::pow(10.0, -precision);
    for (double scale : {1.0, 1e3, 1e9, 1e14}) {
      for (int i = 0; i < 2000; ++i) {
        // Half a unit puts a on a rounding border, and b lands close to the next one. At precision
        // 0, a may be 3.5 and b anything from 4.4 to 4.6, so the two texts may or may not match.
        // At scale 1e14 and high precision the added unit can be lost in the double, and then both
        // numbers are the same.
        const double a = std::round(start(random) * scale / unit) * unit + unit / 2;
        const double b = a + unitsApart(random) * unit;
        // The texts, a negative zero's without its sign.
        auto text = [precision](double value) {
          char digits[FIXED_TEXT_MAX];
          std::string written(digits, formatFixed(digits, value, precision, false, 0));
          // The sign goes only when nothing but zeros and the point follow it: -0.00 becomes 0.00,
          // while -0.01 keeps its minus.
          if (written[0] == '-' && written.find_first_not_of("0.", 1) == std::string::npos) {
            written.erase(0, 1);
          }
          return written;
        };
        const std::string first = text(a), second = text(b);
        EXPECT_EQ(first == second, writtenAlike(precision, a, b))
            << first << " " << second << " at precision " << precision;
      }
    }
  }
}

}  // namespace
}  // namespace huva
