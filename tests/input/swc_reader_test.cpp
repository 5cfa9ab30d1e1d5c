#include "input/swc_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/reader_conversion.h"

namespace huva {
namespace {

using namespace std::string_view_literals;

Conversion convertSwc(const std::string& text) {
  return convertText(text,
                     [&](LineSource& in, ConvertedInput& model, ConversionProblems& problems) {
                       return readSwc(in, "cell.swc", text.size(), model, problems);
                     });
}

// A one-point soma (1) with two branches, the first of which forks at
// sample 3; the second changes its type from axon to apical dendrite at
// sample 9; a second tree of one sample. The soma is one sphere of its own;
// a section that leaves it starts on its surface with its own first radius,
// every other section with its parent's dot.
const std::string TREE =
    "# a small neuron\n"
    "1 1 0 0 0 5 -1\n"
    "2 3 10 0 0 2 1\n"
    "  3\t3 20 0 0 1.5 2\r\n"
    "4 3 30 5 0 1 3\n"
    "\n"
    "5 3 40 10 0 0.5 4\n"
    "6 3 30 -5 0 1 3\n"
    "7 2 -10 0 0 1 1\n"
    "8 2 -20 0 0 1 7\n"
    "9 4 -30 0 0 5e-1 8\n"
    "10 1 100 0 0 3 -1\n";
const std::string TREE_DOTS =
    "0 0 0 5\n"                              // the soma, once
    "\n5 0 0 2\n10 0 0 2\n20 0 0 1.5\n"      // from the soma's surface to the fork
    "\n20 0 0 1.5\n30 5 0 1\n40 10 0 0.5\n"  // first fork branch to its tip
    "\n20 0 0 1.5\n30 -5 0 1\n"              // second fork branch
    "\n-5 0 0 1\n-10 0 0 1\n-20 0 0 1\n"     // the axon
    "\n-20 0 0 1\n-30 0 0 5e-1\n"            // where the type changes, the file's text
    "\n100 0 0 3\n";                         // the second tree
const std::vector<std::string> TREE_KEYS = {"1", "3", "3", "3", "2", "4", "1"};

TEST(SwcReaderTest, SectionsStartAtTheirParentsDotOrOnTheSoma) {
  Conversion c = convertSwc(TREE);
  ASSERT_TRUE(c.ok) << c.problems.front();
  EXPECT_EQ(TREE_DOTS, c.model.dots);
  EXPECT_EQ(TREE_KEYS, c.model.strandKeys);
  EXPECT_EQ(10, c.model.samples);
  EXPECT_EQ(15, c.model.dotCount);
}

// The forms a soma takes in the files people download, each drawn as the
// neuroscientist draws it: one sphere, in the soma's strand alone, and the
// neurites leaving its surface (or their first sample, inside it).
TEST(SwcReaderTest, SomasAsTheirFormSays) {
  struct Case {
    const char* what;
    std::string text;
    std::string dots;
    std::vector<std::string> keys;
  } cases[] = {
      {"three-point soma (NeuroMorpho), its sides rounded; a neurite on a side sample",
       "1 1 0 0 0 2 -1\n2 1 0 -1.99 0 2 1\n3 1 0 2.01 0 2 1\n4 3 0 0 6 1 1\n"
       "5 3 0 0 9 0.5 4\n6 2 0 0 -5 1 2\n",
       "0 0 0 2\n\n0 0 2 1\n0 0 6 1\n0 0 9 0.5\n\n0 0 -2 1\n0 0 -5 1\n",
       {"1", "3", "2"}},
      {"three samples that are not the convention: a stack, as its samples say",
       "1 1 0 0 0 2 -1\n2 1 0 -4 0 2 1\n3 1 0 4 0 2 1\n4 3 0 0 6 1 1\n",
       "0 0 0 2\n0 -4 0 2\n\n0 0 0 2\n0 4 0 2\n\n0 0 2 1\n0 0 6 1\n",
       {"1", "1", "3"}},
      {"contour soma: a sphere at the centroid, the mean distance its radius; a neurite "
       "from outside, one from inside",
       "1 1 10 0 0 0.5 -1\n2 1 0 10 0 0.5 1\n3 1 -10 0 0 0.5 2\n4 1 0 -10 0 0.5 3\n"
       "5 3 0 30 0 1 2\n6 4 0 -5 0 1 4\n7 4 0 -20 0 1 6\n",
       "0 0 0 10\n\n0 10 0 1\n0 30 0 1\n\n0 -5 0 1\n0 -20 0 1\n",
       {"1", "3", "4"}},
      {"a contour whose centre and radius are no whole numbers",
       "1 1 0 0 0 0.1 -1\n2 1 3 0 0 0.1 1\n3 1 3 3 0 0.1 2\n4 1 0 1 0 0.1 3\n",
       "1.5 1 0 1.9013878188659974\n",
       {"1"}},
      {"an outline of wide samples is a stack of cylinders",
       "1 1 10 0 0 5 -1\n2 1 0 10 0 5 1\n3 1 -10 0 0 5 2\n4 1 0 -10 0 5 3\n",
       "10 0 0 5\n0 10 0 5\n-10 0 0 5\n0 -10 0 5\n",
       {"1"}},
      {"a neurite whose line leaves the sphere aslant",
       "1 1 0 0 0 5 -1\n2 3 6 8 0 1 1\n",
       "0 0 0 5\n\n3 4 0 1\n6 8 0 1\n",
       {"1", "3"}},
      {"a soma that hangs on a neurite is drawn as its samples say",
       "1 3 0 0 0 1 -1\n2 3 5 0 0 1 1\n3 1 10 0 0 3 2\n4 3 20 0 0 1 3\n",
       "0 0 0 1\n5 0 0 1\n\n5 0 0 1\n10 0 0 3\n\n13 0 0 1\n20 0 0 1\n",
       {"3", "1", "3"}},
      {"two cells, each with a one-point soma",
       "1 1 0 0 0 2 -1\n2 3 0 5 0 1 1\n3 1 50 0 0 2 -1\n4 3 50 5 0 1 3\n",
       "0 0 0 2\n\n0 2 0 1\n0 5 0 1\n\n50 0 0 2\n\n50 2 0 1\n50 5 0 1\n",
       {"1", "3", "1", "3"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Conversion c = convertSwc(k.text);
    ASSERT_TRUE(c.ok) << c.problems.front();
    EXPECT_EQ(k.dots, c.model.dots);
    EXPECT_EQ(k.keys, c.model.strandKeys);
  }
}

// Sample numbers that do not count up by one give the same model.
TEST(SwcReaderTest, SampleNumbersInAnyOrderOfSize) {
  std::string renumbered =
      "10 1 0 0 0 5 -1\n20 3 10 0 0 2 10\n5 3 20 0 0 1.5 20\n40 3 30 5 0 1 5\n"
      "50 3 40 10 0 0.5 40\n60 3 30 -5 0 1 5\n-7 2 -10 0 0 1 10\n80 2 -20 0 0 1 -7\n"
      "90 4 -30 0 0 5e-1 80\n100 1 100 0 0 3 -1\n";
  Conversion c = convertSwc(renumbered);
  ASSERT_TRUE(c.ok) << c.problems.front();
  EXPECT_EQ(TREE_DOTS, c.model.dots);
  EXPECT_EQ(TREE_KEYS, c.model.strandKeys);
}

// A repeated point starts a new strand (the walk would leave the connector
// out anyway); zero radii are kept.
TEST(SwcReaderTest, RepeatedPointsAndZeroRadiiConvert) {
  Conversion c = convertSwc("1 3 0 0 0 2 -1\n2 3 0 0 0 1 1\n3 3 5 0 0 0 2\n4 3 5.0 0 0 0 3\n");
  ASSERT_TRUE(c.ok) << c.problems.front();
  EXPECT_EQ("0 0 0 2\n\n0 0 0 1\n5 0 0 0\n\n5.0 0 0 0\n", c.model.dots);
  EXPECT_EQ((std::vector<std::string>{"3", "3", "3"}), c.model.strandKeys);
}

// The largest and smallest sample numbers 64 bits hold are numbers like any
// other: the one after the largest does not follow it, and the smallest
// can be a parent.
TEST(SwcReaderTest, SampleNumbersAtTheEndsOf64Bits) {
  Conversion c = convertSwc(
      "9223372036854775807 3 0 0 0 1 -1\n"
      "-9223372036854775808 3 1 0 0 1 9223372036854775807\n"
      "3 3 2 0 0 1 -9223372036854775808\n"
      "9223372036854775806 3 3 0 0 1 3\n");
  ASSERT_TRUE(c.ok) << c.problems.front();
  EXPECT_EQ("0 0 0 1\n1 0 0 1\n2 0 0 1\n3 0 0 1\n", c.model.dots);
  EXPECT_EQ(4, c.model.samples);
}

TEST(SwcReaderTest, FaultsWithTheirLines) {
  struct Case {
    std::string text;
    std::vector<std::string> problems;
  } cases[] = {
      {"1 1 0 0 0 1 -1\n2 3 1 0 0 1 7\n",
       {"cell.swc, line 2: parent 7 of sample 2 does not exist"}},
      {"1 1 0 0 0 1 -1\n2 3 1 0 0 1 3\n3 3 2 0 0 1 1\n",
       {"cell.swc, line 2: parent 3 of sample 2 comes later, on line 3"}},
      {"1 1 0 0 0 1 -1\n2 3 1 0 0 1 2\n",
       {"cell.swc, line 2: parent 2 of sample 2 is the sample itself"}},
      {"# x\n1 1 0 0 0 1 -1\n1 3 1 0 0 1 1\n",
       {"cell.swc, line 3: sample number 1 is already used on line 2"}},
      {"1 1 0 0 0 1 -1\n2 3 1 0 0 1\n3 3 1 0 0 1 1 9\n",
       {"cell.swc, line 2: expected 7 fields (sample number, type, X, Y, Z, radius, parent), "
        "found 6",
        "cell.swc, line 3: expected 7 fields (sample number, type, X, Y, Z, radius, parent), "
        "found 8"}},
      {"1.0 1 0 0 0 1 -1\n2 x 0 0 0 1 1\n3 3 0 0 0 1 -1.5\n4 3 1,5 0 0 1 -1\n"
       "5 3 0 0 1e400 1 -1\n6 3 0 0 0 nan -1\n",
       {"cell.swc, line 1: the sample number is not a whole number: '1.0'",
        "cell.swc, line 2: the type is not a whole number: 'x'",
        "cell.swc, line 3: the parent is not a whole number: '-1.5'",
        "cell.swc, line 4: the X coordinate is not a number below 1e150: '1,5'",
        "cell.swc, line 5: the Z coordinate is out of range: '1e400'",
        "cell.swc, line 6: the radius is not a number below 1e150: 'nan'"}},
      {"# only a comment\n\n", {"cell.swc: no sample in the file"}},
      // The file's bytes are quoted, those that are not printable ASCII as
      // \\xNN: a NUL, a broken UTF-8 sequence, a tab-free control byte.
      {std::string("1 1 0 0 0 1 -1\n2 3 a\0\xc3 0 0 1 1\n3 3\x7f 0 0 0 1 1\n"sv),
       {"cell.swc, line 2: the X coordinate is not a number below 1e150: 'a\\x00\\xc3'",
        "cell.swc, line 3: the type is not a whole number: '3\\x7f'"}},
      {"1 1 0 0 0 1 -1\n2 3 1 0 0 1 9223372036854775808\n",
       {"cell.swc, line 2: the parent is not a whole number: '9223372036854775808'"}},
  };
  for (const Case& c : cases) {
    Conversion result = convertSwc(c.text);
    EXPECT_FALSE(result.ok) << c.text;
    EXPECT_EQ(c.problems, result.problems) << c.text;
  }
}

}  // namespace
}  // namespace huva
