/*
 * Pins down the messages a DotLineChecker gives for single lines, and the result and console text
 * validateDotFile gives for whole files. The line tests use fixed tables, plus a plain second
 * implementation of the rules that is fed the same random lines and must agree. A checker
 * remembers the coordinates of an earlier line, so the tables build a fresh one per case, while
 * the tests of repeated coordinates pass several lines in order through the same one. The file
 * tests write bytes to a scratch file, run the validator with an in-memory console and compare the
 * output byte for byte.
 */
#include "input/validator.h"
#include "input/input_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../scratch_file.h"
#include "input/number_text.h"

namespace huva {
namespace {

// The line feed is part of the message: the console tests place these constants directly between
// two progress texts.
const std::string INVALID = "Invalid character(s) found on this line\n";
const std::string TOO_FEW = "Insufficient number of values on this line\n";
const std::string SAME = "X, Y, and Z coordinates are the same as the previous line's\n";
const std::string RANGE = "Value out of range on this line\n";

// The table also fixes what is tolerated: values after the fourth are not judged as numbers,
// though their characters are, and a field without digits such as "-" or "." passes. The limit is
// a magnitude of 1e150, itself excluded. 149 nines lie below it, while 150 nines round to the
// double 1e150 and fail.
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
      {"+1 2 3 4\n", ""},  // a leading plus sign and an exponent are number forms
      {"a 2 3 4\n", INVALID},
      {"1e3 2 3 4\n", ""},
      {"1d3 2 3 4\n", INVALID},  // no other exponent letter
      {"0x1 2 3 4\n", INVALID},
      {"1 2 3 inf\n", INVALID},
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
      {"1 -" + std::string(148, '9') + " 3 4\n", ""},
      {"1 2 0." + std::string(150, '0') + " 4\n", ""},
      {"1 2 3 00" + std::string(148, '9') + "\n", ""},
      {"1 2 3 " + std::string(149, '9') + ".5\n", ""},
      {"1 2 3 " + std::string(150, '9') + ".5\n", RANGE},
  };
  for (const Case& c : cases) {
    DotLineChecker checker;
    EXPECT_EQ(c.message, std::string(checker.check(c.text, true))) << c.text;
  }
}

// Number forms as printf's %e and %g, numpy, awk and Python write them, each
// field in the X place and in the radius place, with the message it gets.
TEST(DotLineCheckerTest, NumberForms) {
  struct Case {
    const char* field;
    const char* fault;  // the message's words before the field's name, or ""
  } cases[] = {
      {"1e-05", ""},
      {"1e+05", ""},
      {"-1.5E+3", ""},
      {"-1.5E-3", ""},
      {"+2", ""},
      {".5e1", ""},
      {"+", ""},
      {"+.", ""},
      {"1e-400", ""},
      {"1.000000000000000021e-05", ""},
      {"1e", "Malformed exponent in"},
      {"e5", "Malformed exponent in"},
      {".e5", "Malformed exponent in"},
      {"-e5", "Malformed exponent in"},
      {"1ee5", "Malformed exponent in"},
      {"1e+-5", "Malformed exponent in"},
      {"1e5.5", "Malformed exponent in"},
      {"1e5-", "Malformed exponent in"},
      {"1e+", "Malformed exponent in"},
      {"2+", "Misplaced plus sign in"},
      {"-+1", "Misplaced plus sign in"},
      {"++1", "Misplaced plus sign in"},
      {"+-1", "Misplaced minus sign in"},
      {"1.2.3e4", "Too many decimal characters in"},
      {"--1e5", "Too many minus signs in"},
      {"1-e5", "Misplaced minus sign in"},
      {"2+e.", "Misplaced plus sign in"},  // the mantissa's faults come first
  };
  for (const Case& c : cases) {
    for (const char* name : {"X", "radius"}) {
      // The other three fields are plain numbers, so a fault can come only from the field under
      // test, and the message must name its place.
      std::string line = name[0] == 'X' ? std::string(c.field) + " 2 3 4\n"
                                        : "1 2 3 " + std::string(c.field) + "\n";
      // For "1e" in the radius place this gives "Malformed exponent in radius value\n"; an empty
      // fault means an empty message.
      std::string message = *c.fault ? std::string(c.fault) + " " + name + " value\n" : "";
      DotLineChecker checker;
      EXPECT_EQ(message, std::string(checker.check(line, true))) << line;
    }
  }
  // The range check judges the value as read, after the form checks.
  for (const char* line :
       {"1e400 2 3 4\n", "1 2 3 -1E150\n", "1 2 3 0.1e151\n", "1 2 3 100e148\n"}) {
    // 0.1e151 and 100e148 both come to 1e150, so neither the digit count nor the written exponent
    // decides.
    DotLineChecker checker;
    EXPECT_EQ(RANGE, checker.check(line, true)) << line;
  }
  // The last two have huge exponents but are zero as doubles: the first underflows, the second has
  // a zero mantissa.
  for (const char* line :
       {"1 2 3 9.99e149\n", "1 2 3 1e149\n", "1 2 3 1e-99999999999\n", "1 2 3 0e99999999999\n"}) {
    DotLineChecker checker;
    EXPECT_EQ("", checker.check(line, true)) << line;
  }
  // With chosen sizes, the numbers the model gets are judged too, the file's
  // own numbers first: a scale cannot bring 1e200 into range.
  struct Sized {
    DotSizes sizes;
    const char* line;
    bool inRange;
  } sized[] = {
      {{1e100, true, 0, false}, "1e49 2 3 4\n", true},
      {{1e100, true, 0, false}, "1e50 2 3 4\n", false},
      {{1e100, true, 0, false}, "1 2 3 -1e50\n", false},
      {{1e-100, true, 0, false}, "1e200 2 3 4\n", false},
      {{1e-100, true, 0, false}, "1e149 2 3 4\n", true},
      {{1, false, 1e150, true}, "1 2 3 4\n", false},
      {{1, false, 9e149, true}, "1 2 3 4\n", true},
      {{1e-10, true, 1, true}, "1 2 3 1e155\n", false},
  };
  for (const Sized& c : sized) {
    DotLineChecker sizedChecker(c.sizes);
    EXPECT_EQ(c.inRange ? "" : RANGE, sizedChecker.check(c.line, true)) << c.line;
  }
  // Coordinates are compared as texts: 1e3 is not 1000.
  DotLineChecker checker;
  // These three lines need the same checker and this order: the second differs from the first in
  // text though not in value, and the third repeats the second with another radius.
  EXPECT_EQ("", checker.check("1e3 2 3 4\n", true));
  EXPECT_EQ("", checker.check("1000 2 3 4\n", true));
  EXPECT_EQ(SAME, checker.check("1000 2 3 5\n", true));
}

// The rules of a dot line, checked one after the other in the plainest way:
// the reference for the checker.
class ReferenceChecker {
 public:
  // The order of the steps decides which message a line with several faults gets: characters,
  // number of values, repeated coordinates, form of each field from X to radius, then range.
  std::string check(const std::string& text, bool compare) {
    // The whole text is scanned before any field is cut, so a bad character after the fourth value
    // still outranks a missing value or a malformed number.
    for (char c : text) {
      bool valid = (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '+' || c == 'e' ||
                   c == 'E' || c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
                   c == '\r';
      if (!valid) return INVALID;
    }
    auto white = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t at = 0;
    auto field = [&] {
      std::size_t start = at;
      while (at < text.size() && !white(text[at])) ++at;
      return text.substr(start, at - start);
    };
    // Stops on the line feed without passing it, so values after a line feed inside the text do
    // not count. The skip before the first field does pass line feeds.
    auto gap = [&] {  // false at a line feed or the end
      while (at < text.size() && white(text[at]) && text[at] != '\n') ++at;
      return at < text.size() && text[at] != '\n';
    };
    while (at < text.size() && white(text[at])) ++at;
    std::string fields[4];
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && !gap()) return TOO_FEW;
      fields[i] = field();
      if (at == text.size()) return TOO_FEW;
    }
    if (!gap()) return TOO_FEW;
    fields[3] = field();
    // With compare false the verdict is suppressed, but the recording below still takes place.
    bool same = compare && hasPrevious_ && fields[0] == previous_[0] && fields[1] == previous_[1] &&
                fields[2] == previous_[2];
    // Recording sits after the count check and before the form checks. A line with too few values
    // leaves the earlier coordinates in place, while "1.2.3 2 3 4" is stored, so its repeat is
    // reported as a repeat and not as a decimal fault.
    for (int i = 0; i < 3; ++i) previous_[i] = fields[i];
    hasPrevious_ = true;
    if (same) return SAME;
    const char* names[] = {"X", "Y", "Z", "radius"};
    for (int i = 0; i < 4; ++i) {
      const std::string& f = fields[i];
      std::size_t e = f.find_first_of("eE");
      // Without an exponent letter e is npos and the mantissa is the whole field; for "e5" it is
      // empty.
      std::string mantissa = f.substr(0, e);
      std::size_t points = std::count(mantissa.begin(), mantissa.end(), '.');
      std::size_t minus = std::count(mantissa.begin(), mantissa.end(), '-');
      std::string name = names[i];
      if (points > 1) return "Too many decimal characters in " + name + " value\n";
      if (minus > 1) return "Too many minus signs in " + name + " value\n";
      // A single minus is fine only in front. "1-.-" has two and was caught by the count above,
      // and "+-1" ends here before its plus sign is looked at.
      if (minus == 1 && mantissa[0] != '-') return "Misplaced minus sign in " + name + " value\n";
      // The search starts at index 1 because a leading plus is allowed. On a mantissa shorter than
      // that, find returns npos.
      if (mantissa.find('+', 1) != std::string::npos) {
        return "Misplaced plus sign in " + name + " value\n";
      }
      if (e != std::string::npos) {
        std::string exponent = f.substr(e + 1);
        // One sign at most is removed, so "1e+-5" leaves "-5", which is not all digits, and "1e+"
        // leaves nothing.
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
        bool digitsOnly =
            !exponent.empty() && exponent.find_first_not_of("0123456789") == std::string::npos;
        // A digit is demanded of the mantissa only when there is an exponent: ".e5" is malformed,
        // but "." alone passes and is read as zero.
        bool mantissaDigit = mantissa.find_first_of("0123456789") != std::string::npos;
        if (!digitsOnly || !mantissaDigit) return "Malformed exponent in " + name + " value\n";
      }
    }
    // A separate loop, so that a form fault in the radius is reported ahead of a range fault in X.
    for (const std::string& f : fields) {
      // strtod turns 1e400 into infinity, which fails this test, and 1e-400 into a value at or
      // near zero, which passes.
      if (!(std::fabs(std::strtod(f.c_str(), nullptr)) < 1e150)) return RANGE;
    }
    return "";
  }

 private:
  // Keeps the first recorded line from being compared with the empty initial texts.
  bool hasPrevious_ = false;
  std::string previous_[3];
};

// Random lines near the usual form, with now and then a plus sign or an
// exponent part, an odd character, a doubled sign or point, a missing field, a line feed inside, a
// fifth value, a long number, one of 149 or 150 nines on either side of the range limit, or the
// coordinates of the line before.
TEST(DotLineCheckerTest, SameMessagesAsTheRulesOneByOne) {
  // The fixed seed makes the sequence of generator values repeat on each run, so a failure can be
  // reproduced by its line index.
  std::mt19937 random(3);
  // The order matters: a leading gap is drawn from the first four entries, a trailing one from the
  // first six, and a gap between fields from all seven. The entry with a line feed must stay last
  // to occur only between fields.
  const std::string gaps[] = {" ", "  ", "\t", " \r ", "\v", "\f", "\n "};
  const std::string odd[] = {"-", ".", "x",  "+",   "e",     ";",     "--", "..", "\xa0", "\n",
                             "E", ",", "e5", "e-3", "E+400", "e-400", "+",  "ee", "e+-"};
  // May return an empty text, or a sign or point without digits, so a line built from four numbers
  // can still be short of values.
  auto number = [&] {
    std::string text;
    if (random() % 3 == 0) text += random() % 4 == 0 ? '+' : '-';
    if (random() % 40 == 0) {
      text += std::string(149 + random() % 2, '9');
    } else {
      int digits = static_cast<int>(random() % (random() % 20 == 0 ? 160 : 4));
      for (int d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    }
    if (random() % 2) text += '.';
    for (int d = 0, n = static_cast<int>(random() % 4); d < n; ++d) text += '7';
    if (random() % 6 == 0) {  // an exponent part, now and then of three digits
      text += "eE"[random() % 2];
      if (random() % 2) text += "+-"[random() % 2];
      // Zero digits are possible here, which yields malformed exponents such as "1e" or "1e+".
      for (int d = 0, n = static_cast<int>(random() % 4); d < n; ++d) {
        text += static_cast<char>('0' + random() % 10);
      }
    }
    if (random() % 15 == 0) {
      text.insert(random() % (text.size() + 1), odd[random() % std::size(odd)]);
    }
    return text;
  };
  // Both checkers live through the whole loop, so a difference in what they record shows up as a
  // different message on some later line.
  DotLineChecker checker;
  ReferenceChecker reference;
  std::string previous = "1 2 3 4\n";
  for (int i = 0; i < 200000; ++i) {
    std::string line;
    if (random() % 10 == 0) {
      // Keeps the previous line up to its last blank and adds a new number. Where there is no
      // blank, npos + 1 wraps to 0 and the line is the new number alone.
      line = previous.substr(0, previous.rfind(' ') + 1) + number();  // same x, y and z
    } else {
      if (random() % 5 == 0) line += gaps[random() % 4];
      int fields = random() % 20 == 0 ? static_cast<int>(random() % 6) : 4;
      for (int f = 0; f < fields; ++f) {
        if (f > 0) line += random() % 30 == 0 ? gaps[random() % 7] : " ";
        line += number();
      }
    }
    if (random() % 8 == 0) line += gaps[random() % 6];
    if (random() % 2) line += '\n';
    // Blank lines and comment lines are not dot lines, and the validator tests below show them
    // taking no line number. This check must come first, since the next one indexes with the
    // position found.
    if (line.find_first_not_of(" \t\n\v\f\r") == std::string::npos) continue;
    if (line[line.find_first_not_of(" \t\n\v\f\r")] == ';') continue;
    bool compare = random() % 10 != 0;
    // Stops at the first difference, because the remembered coordinates may differ from there on
    // and later mismatches would say little.
    ASSERT_EQ(reference.check(line, compare), std::string(checker.check(line, compare)))
        << "line " << i << ": " << line;
    previous = line;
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
      {"10 2 3 4\n", "1 2 3 4\n", false},       {"1.0 2 3 4\n", "1 2 3 4\n", false},
      {"1.2.3 2 3 4\n", "1.2.3 2 3 4\n", true},  // a number-form fault is still recorded
      {"1 2 3\n", "1 2 3 4\n", false},           // a line with too few values is not
      {"x 2 3 4\n", "1 2 3 4\n", false},
  };
  for (const Case& c : cases) {
    DotLineChecker checker;
    // The message for the first line is ignored; what counts is whether its coordinates were
    // recorded.
    checker.check(c.first, true);
    EXPECT_EQ(c.repeated, checker.check(c.second, true) == SAME) << c.first << c.second;
  }
}

// Switching the comparison off lets one repeat through but does not clear the memory: the third
// line is compared again and reported.
TEST(DotLineCheckerTest, UncomparedLineIsStillRecorded) {
  DotLineChecker checker;
  EXPECT_EQ("", checker.check("1 2 3 4\n", true));
  EXPECT_EQ("", checker.check("1 2 3 4\n", false));
  EXPECT_EQ(SAME, checker.check("1 2 3 9\n", true));
}

class ValidateDotFileTest : public ::testing::Test {
 protected:
  const testing::ScratchFile scratch_{"validator_test"};

  // Runs the validator on `bytes`; returns the console text.
  std::string validate(const std::string& bytes, bool multiple, Validation expected) {
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // it is opened for reading. Binary mode keeps the line ends as given.
    std::ofstream(scratch_.path(), std::ios::binary) << bytes;
    InputFile in;
    // EXPECT and not ASSERT, since a fatal assertion can be used only in a function returning
    // void.
    EXPECT_TRUE(in.open(scratch_.path()));
    OutputStream console = OutputStream::inMemory();
    ValidationChoices choices;
    choices.multipleComposites = multiple;
    DotFileFacts facts;
    // The name passed here is what the console heading shows; it need not be the path of the file
    // that was opened.
    EXPECT_EQ(expected, validateDotFile(in, "dots.huv", choices, console, facts));
    console.flush();
    return console.contents();
  }
};

const std::string START = "\n     Testing input file: dots.huv\nLine 0: ";
// Returns to the start of the line and writes blanks over the last progress text, before the
// closing message.
const std::string BLANKING = "\r                               ";
const std::string PASSED = "\r     Input file passed error tests.";
const std::string FAILED =
    "\n     Input file has errors.\n     Please correct them.\n     Program aborted.\n";

TEST_F(ValidateDotFileTest, ConsolePictureOfAFaultyFile) {
  std::string console =
      validate("; comment\n1 2 3\n\n4 5 6 7\n1.2.3 1 1 1\n", false, Validation::FAILED);
  EXPECT_EQ(START + TOO_FEW + "\r   * Line 1: \r   * Line 2: " +
                "Too many decimal characters in X value\n" + "\r   * Line 3: " + BLANKING + FAILED,
            console);
}

TEST_F(ValidateDotFileTest, PassingFileAndFileWithoutDots) {
  // The last line has no line feed and still counts as complete.
  EXPECT_EQ(START + "\r   * Line 1: \r   * Line 2: " + BLANKING + PASSED,
            validate("1 2 3 4\n5 6 7 8", false, Validation::PASSED));
  EXPECT_EQ(START + BLANKING + PASSED,
            validate("; only\n\n  \n;comments\n", false, Validation::PASSED));
  EXPECT_EQ(START + BLANKING + PASSED, validate("", false, Validation::PASSED));
}

TEST_F(ValidateDotFileTest, RepeatAcrossABlankLineCountsUnlessStrandsStandApart) {
  const std::string bytes = "1 2 3 4\n\n; note\n1 2 3 5\n";
  EXPECT_EQ(START + "\r   * Line 1: " + SAME + "\r   * Line 2: " + BLANKING + FAILED,
            validate(bytes, false, Validation::FAILED));
  // With multiple composites the blank line starts a new strand, whose first line is not compared
  // with the line before the break.
  EXPECT_EQ(START + "\r   * Line 1: \r   * Line 2: " + BLANKING + PASSED,
            validate(bytes, true, Validation::PASSED));
}

TEST_F(ValidateDotFileTest, UnderMultipleAFaultyFirstLineUsesUpTheExemption) {
  // The first line of the new strand fails early and is not recorded; the
  // next one is compared with the line before the break.
  const std::string bytes = "1 2 3 4\n\n1 2\n1 2 3 4\n";
  // "1 2" uses the one uncompared turn and records nothing, so 1 2 3 from before the break is
  // still remembered when the last line is compared.
  EXPECT_EQ(START + "\r   * Line 1: " + TOO_FEW + "\r   * Line 2: " + SAME +
                "\r   * Line 3: " + BLANKING + FAILED,
            validate(bytes, true, Validation::FAILED));
}

TEST_F(ValidateDotFileTest, LeavesTheFileRewound) {
  std::ofstream(scratch_.path(), std::ios::binary) << "1 2 3 4\n";
  InputFile in;
  ASSERT_TRUE(in.open(scratch_.path()));
  OutputStream console = OutputStream::inMemory();
  DotFileFacts facts;
  ASSERT_EQ(Validation::PASSED, validateDotFile(in, "x", {}, console, facts));
  std::string_view text;
  // Reading the first line again, with its line feed, shows that the validator went back to the
  // start, so a caller can read the dots from the same InputFile without reopening it.
  ASSERT_EQ(ReadStatus::OK, in.readLine(10, text));
  EXPECT_EQ("1 2 3 4\n", text);
}

}  // namespace
}  // namespace huva
