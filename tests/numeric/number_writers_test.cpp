/*
 * Pins down the exact text the number writers produce, blanks and newlines included. Each case is
 * a callback that writes to a fresh in-memory stream; written() runs it and hands back the text,
 * which is compared with a literal or with std::to_string. No state passes from one case to the
 * next, so cases can be added or reordered freely.
 */
#include "numeric/number_writers.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace huva {
namespace {

std::string written(const std::function<void(OutputStream&)>& write) {
  OutputStream out = OutputStream::inMemory();
  write(out);
  out.flush();
  return out.contents();
}

struct WriterCase {
  std::function<void(OutputStream&)> write;
  std::string expected;
};

TEST(NumberWritersTest, FormsAndExamples) {
  // The first number after the stream is the count of decimals. In the forms from writeTranslate
  // to writeInversePlane, a number without a minus sign has a blank in the sign's place, besides
  // the separating blank: 1.5, -2 and 0.5 become " 1.5", "-2.0" and " 0.5", joined as "< 1.5 -2.0
  // 0.5>".
  const WriterCase cases[] = {
      {[](auto& o) { writeTranslate(o, 1, 1.5, -2, 0.5); }, "translate < 1.5 -2.0  0.5>\n"},
      {[](auto& o) { writeScale(o, 1, 1.5, -2, 0.5); }, "scale     < 1.5 -2.0  0.5>\n"},
      {[](auto& o) { writeRotate(o, 1, 0, -90, 0); }, "rotate    < 0.0 -90.0  0.0>\n"},
      {[](auto& o) { writeSphere(o, 1, 1, 2, -3, 0.5); }, "sphere { < 1.0  2.0 -3.0>  0.5 }\n"},
      {[](auto& o) { writePlane(o, 2, 1, 0, 0, 1.99); }, "plane { < 1.00  0.00  0.00>  1.99 }\n"},
      {[](auto& o) { writeInversePlane(o, 0, 1, 0, 0, 2); }, "plane { < 1  0  0>  2 inverse }\n"},
      {[](auto& o) { writeBracketVector(o, 1, 1.5, -2, 0.5); },
       "<       1.5,       -2.0,        0.5>"},
      {[](auto& o) { writeWideVector(o, 1, 1, 3, 2); }, "       1.0        3.0        2.0"},
      {[](auto& o) { writeWideScalar(o, 6, 0.5); }, "  0.500000"},
      // The blank flag keeps its blank when the number fills the field.
      {[](auto& o) { writeWideScalar(o, 6, 123.25); }, " 123.250000"},
      {[](auto& o) { writeWideScalar(o, 6, -123.25); }, "-123.250000"},
      {[](auto& o) { writeBracketVector(o, 6, 123.25, 0, 0); },
       "<123.250000,   0.000000,   0.000000>"},
      {[](auto& o) { writeBlankNumber(o, 0, 2); }, " 2"},
      {[](auto& o) { writeBlankNumber(o, 6, -0.0); }, "-0.000000"},
      {[](auto& o) { writeBlankNumber(o, 10, 1.0 / 3.0); }, " 0.3333333333"},
      {[](auto& o) { writeWideScalar(o, 10, -1.0 / 3.0); }, "-0.3333333333"},
      {[](auto& o) {
         // The three run together, so only their sum is checked: 27 blanks.
         writeIndent6(o);
         writeIndent9(o);
         writeIndent12(o);
       },
       std::string(27, ' ')},
  };
  for (const WriterCase& c : cases) EXPECT_EQ(c.expected, written(c.write));
}

TEST(NumberWritersTest, NegativeInteger) {
  EXPECT_EQ("-42", written([](auto& o) { writeInteger(o, -42); }));
}

TEST(NumberWritersTest, IntegersAsPercentD) {
  std::vector<std::int64_t> values = {0,
                                      1,
                                      9,
                                      10,
                                      99,
                                      100,
                                      -1,
                                      -10,
                                      32767,
                                      32768,
                                      -32768,
                                      std::numeric_limits<std::int64_t>::max(),
                                      std::numeric_limits<std::int64_t>::min()};
  // The last power used is 10^17; the step after it makes 10^18, which still fits in 64 bits, so
  // the multiplication cannot overflow.
  for (std::int64_t power = 1; power < 1000000000000000000; power *= 10) {
    values.insert(values.end(), {power - 1, power, power + 1, -power});
  }
  for (std::int64_t value : values) {
    EXPECT_EQ(std::to_string(value), written([&](auto& o) { writeInteger(o, value); }));
  }
}

}  // namespace
}  // namespace huva
