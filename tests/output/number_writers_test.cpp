/*
 * Checks the text of the number writers and how a stream accounts for numbers that have none.
 * Finite cases go through written(), which gives each callback its own in-memory stream and
 * returns the flushed text. The non-finite test keeps two streams side by side instead, because
 * the count belongs to the stream and has to be read from it after the writes.
 */
#include "output/number_writers.h"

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
  // Wide and bracketed numbers are padded on the left to ten characters, and a longer number
  // widens its field instead of being cut. With six decimals 0.5 takes eight characters and gets
  // two blanks, while 123.25 takes ten: the bracket form adds nothing, the wide form still puts a
  // blank before it, making eleven.
  const WriterCase cases[] = {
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
  };
  for (const WriterCase& c : cases) EXPECT_EQ(c.expected, written(c.write));
}

// A NaN or an infinity writes nothing and is counted by the stream it went
// to, in every writer; another stream's count stays as it is.
TEST(NumberWritersTest, NonFiniteNumbersAreCountedPerStream) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  OutputStream first = OutputStream::inMemory();
  OutputStream second = OutputStream::inMemory();
  writeBlankNumber(first, 6, nan);
  writeBlankTriple(first, 6, 1, -inf, nan);
  writeWideVector(first, 6, inf, 0, 0);
  writeBracketVector(first, 2, 0, 0, nan);
  writeWideScalar(first, 6, -inf);
  writePlainNumber(first, 6, inf);
  writeCommaVector(first, 6, 0.5, 1.5, 2.5);
  writeBlankTriple(second, 6, 1, 2, 3);
  first.flush();
  // One from the blank number, two from the blank triple, and one each from the wide vector,
  // bracket vector, wide scalar and plain number: 1 + 2 + 1 + 1 + 1 + 1 = 7.
  EXPECT_EQ(7u, first.nonFiniteNumbers());
  EXPECT_EQ(0u, second.nonFiniteNumbers());
  // Only the number is left out, its padding included; separators and brackets stay. The triple 1,
  // -inf, nan therefore ends in two bare blanks.
  EXPECT_EQ(" 1.000000  "
            "   0.000000   0.000000"
            "<      0.00,       0.00, >"
            "<0.500000, 1.500000, 2.500000>",
            first.contents());
}

TEST(NumberWritersTest, NegativeInteger) {
  EXPECT_EQ("-42", written([](auto& o) { writeInteger(o, -42); }));
}

TEST(NumberWritersTest, IntegersAsPercentD) {
  // The smallest 64-bit value has no positive counterpart in its type, so negating it first would
  // overflow.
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
  for (std::int64_t power = 1; power < 1000000000000000000; power *= 10) {
    // Each power of ten is where the digit count changes: 1000 adds 999, 1000, 1001 and -1000.
    values.insert(values.end(), {power - 1, power, power + 1, -power});
  }
  for (std::int64_t value : values) {
    EXPECT_EQ(std::to_string(value), written([&](auto& o) { writeInteger(o, value); }));
  }
}

}  // namespace
}  // namespace huva
