#include "forms/povray_text.h"

#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace huva {
namespace {

std::string written(const std::function<void(OutputStream&)>& write) {
  OutputStream out = OutputStream::inMemory();
  write(out);
  out.flush();
  return out.contents();
}

struct ShapeCase {
  std::function<void(OutputStream&)> write;
  std::string expected;
};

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

}  // namespace
}  // namespace huva
