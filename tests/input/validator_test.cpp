#include "input/validator.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../scratch_file.h"

namespace huva {
namespace {

const std::string INVALID = "Invalid character(s) found on this line\n";
const std::string TOO_FEW = "Insufficient number of values on this line\n";
const std::string SAME = "X, Y, and Z coordinates are the same as the previous line's\n";
const std::string RANGE = "Value out of range on this line\n";

TEST(DotLineCheckerTest, OneLineAtATime) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"1 2 3 4\n", ""},
      {"1 2 3 4", ""},
      {"-1.5 .5 3. -4\r\n", ""},
      {"- . 0 1\n", ""},
      {"1 2 3 4 5 6 7\n", ""},
      {"1 2 3\n", TOO_FEW},
      {"1 2\n", TOO_FEW},
      {"1\n", TOO_FEW},
      {"1", TOO_FEW},
      {"1 2 3", TOO_FEW},
      {"1 2 3 \r\n", TOO_FEW},
      {"+1 2 3 4\n", INVALID},
      {"a 2 3 4\n", INVALID},
      {"1e3 2 3 4\n", INVALID},
      {"1,2 2 3 4\n", INVALID},
      {"1 2 3 4 ;\n", INVALID},
      {"1 2 3 4 \xa0\n", INVALID},
      {"a 1.2.3 3 4\n", INVALID},  // the first fault found is the only one shown
      {"1.2.3 2 3 4\n", "Too many decimal characters in X value\n"},
      {"1 --2 3 4\n", "Too many minus signs in Y value\n"},
      {"1 2 3-1 4\n", "Misplaced minus sign in Z value\n"},
      {"1 2 3 4..\n", "Too many decimal characters in radius value\n"},
      {"1 2 3 --4\n", "Too many minus signs in radius value\n"},
      {"1 2 3 4-\n", "Misplaced minus sign in radius value\n"},
      {"1-.- 2 3 4\n", "Too many minus signs in X value\n"},
      {"1 2 3 " + std::string(150, '9') + "\n", RANGE},
      {"1 2 -1" + std::string(150, '0') + " 4\n", RANGE},
      {std::string(149, '9') + " 2 3 4\n", ""},
  };
  for (const Case& c : cases) {
    DotLineChecker checker;
    EXPECT_EQ(c.message, std::string(checker.check(c.text, true))) << c.text;
  }
}

TEST(DotLineCheckerTest, SameCoordinatesAreComparedAsTexts) {
  struct Case {
    const char* first;
    const char* second;
    bool repeated;
  } cases[] = {
      {"1 2 3 4\n", "1 2 3 5\n", true},     // the radius does not count
      {"1 2 3 4\n", "\t1  2 3 4\n", true},  // nor the white space
      {"10 2 3 4\n", "1 2 3 4\n", false},
      {"1.0 2 3 4\n", "1 2 3 4\n", false},
      {"1.2.3 2 3 4\n", "1.2.3 2 3 4\n", true},  // a number-form fault is still recorded
      {"1 2 3\n", "1 2 3 4\n", false},           // a line with too few values is not
      {"x 2 3 4\n", "1 2 3 4\n", false},
  };
  for (const Case& c : cases) {
    DotLineChecker checker;
    checker.check(c.first, true);
    EXPECT_EQ(c.repeated, checker.check(c.second, true) == SAME) << c.first << c.second;
  }
}

TEST(DotLineCheckerTest, UncomparedLineIsStillRecorded) {
  DotLineChecker checker;
  EXPECT_EQ("", checker.check("1 2 3 4\n", true));
  EXPECT_EQ("", checker.check("1 2 3 4\n", false));
  EXPECT_EQ(SAME, checker.check("1 2 3 9\n", true));
}

class ValidateDotFileTest : public ::testing::Test {
 protected:
  std::string path_ = testing::scratchFile("validator_test");

  // Runs the validator on `bytes`; returns the console text.
  std::string validate(const std::string& bytes, bool multiple, Validation expected) {
    std::ofstream(path_, std::ios::binary) << bytes;
    InputFile in;
    EXPECT_TRUE(in.open(path_));
    OutputStream console = OutputStream::inMemory();
    EXPECT_EQ(expected, validateDotFile(in, 100, "dots.huv", multiple, console));
    console.flush();
    return console.contents();
  }
};

const std::string START = "\n     Testing input file: dots.huv\nLine 0: ";
const std::string BLANKING = "\r                               ";
const std::string PASSED = "\r     Input file passed error tests.";
const std::string FAILED =
    "\n     Input file has errors.\n     Please correct them.\n     Program aborted.\n";

TEST_F(ValidateDotFileTest, ConsolePictureOfAFaultyFile) {
  std::string console = validate("; comment\n1 2 3\n\n4 5 6 7\n1.2.3 1 1 1\n", false,
                                 Validation::FAILED);
  EXPECT_EQ(START + TOO_FEW + "\r   * Line 1: \r   * Line 2: " +
                "Too many decimal characters in X value\n" + "\r   * Line 3: " + BLANKING + FAILED,
            console);
}

TEST_F(ValidateDotFileTest, PassingFileAndFileWithoutDots) {
  EXPECT_EQ(START + "\r   * Line 1: \r   * Line 2: " + BLANKING + PASSED,
            validate("1 2 3 4\n5 6 7 8", false, Validation::PASSED));
  EXPECT_EQ(START + BLANKING + PASSED, validate("; only\n\n  \n;comments\n", false,
                                                Validation::PASSED));
  EXPECT_EQ(START + BLANKING + PASSED, validate("", false, Validation::PASSED));
}

TEST_F(ValidateDotFileTest, RepeatAcrossABlankLineCountsUnlessStrandsStandApart) {
  const std::string bytes = "1 2 3 4\n\n; note\n1 2 3 5\n";
  EXPECT_EQ(START + "\r   * Line 1: " + SAME + "\r   * Line 2: " + BLANKING + FAILED,
            validate(bytes, false, Validation::FAILED));
  EXPECT_EQ(START + "\r   * Line 1: \r   * Line 2: " + BLANKING + PASSED,
            validate(bytes, true, Validation::PASSED));
}

TEST_F(ValidateDotFileTest, UnderMultipleAFaultyFirstLineUsesUpTheExemption) {
  // The first line of the new strand fails early and is not recorded; the
  // next one is compared with the line before the break.
  const std::string bytes = "1 2 3 4\n\n1 2\n1 2 3 4\n";
  EXPECT_EQ(START + "\r   * Line 1: " + TOO_FEW + "\r   * Line 2: " + SAME + "\r   * Line 3: " +
                BLANKING + FAILED,
            validate(bytes, true, Validation::FAILED));
}

TEST_F(ValidateDotFileTest, LeavesTheFileRewound) {
  std::ofstream(path_, std::ios::binary) << "1 2 3 4\n";
  InputFile in;
  ASSERT_TRUE(in.open(path_));
  OutputStream console = OutputStream::inMemory();
  ASSERT_EQ(Validation::PASSED, validateDotFile(in, 10, "x", false, console));
  std::string_view text;
  ASSERT_EQ(ReadStatus::OK, in.readLine(10, text));
  EXPECT_EQ("1 2 3 4\n", text);
}

}  // namespace
}  // namespace huva
