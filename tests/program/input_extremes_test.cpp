// The built program on inputs at the edges: lines, fields, names and
// arguments far beyond 80 characters, files without any dot, CR LF line
// ends, a missing final line feed, and more dot lines than a 16-bit counter
// holds. Each case checks the exact console text, the exit status and the
// files left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "case_names.h"
#include "console_texts.h"
#include "folder_snapshot.h"
#include "run_program.h"

namespace fs = std::filesystem;
namespace text = huva::testing::console;
using huva::testing::nameOf;
using huva::testing::nameOfCase;
using huva::testing::ProgramRun;
using huva::testing::readFile;
using huva::testing::runHuvaIn;
using huva::testing::snapshot;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

// Shared length for the oversized fields, blanks, comments and names. The case titles below spell
// out 100000, so they must change with it. Some tests pass this many characters as one program
// argument, and Linux takes at most 128 KiB in one.
constexpr std::size_t LONG = 100000;
const std::string TWO_DOTS = "1 2 3 4\n5 6 7 8\n";
// The empty line ends the first strand, so the third dot starts a new one.
const std::string TWO_STRANDS = "1 2 3 4\n5 6 7 8\n\n9 10 11 4\n";

// Every line end of `lines` made CR LF.
std::string withCrLf(const std::string& lines) {
  // Expects plain line feeds: TWO_DOTS grows from 16 to 18 bytes, but a line already ending in CR
  // LF would get a second CR.
  std::string text;
  for (char c : lines) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return text;
}

// Drops the last character without looking at it, so `lines` must not be empty. After withCrLf
// only the line feed goes, and the file then ends in a lone CR. Taking the text by value leaves
// the shared constants untouched.
std::string withoutFinalFeed(std::string lines) {
  lines.pop_back();
  return lines;
}

struct Converted {
  ProgramRun run;
  std::string scene;
};

// Runs huva in a folder of its own, so two conversions in one test cannot see each other's files.
// The scene is read under the default output name, so `args` must not redirect it with /o. The
// exit status is left to the caller to check.
Converted convert(const std::string& dotFile, const std::vector<std::string>& args) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", dotFile);
  // Braced initializers are evaluated left to right, so the program has finished before its scene
  // is read.
  Converted result{runHuvaIn(work.path(), args), readFile(work.path() / "HUVA.POV")};
  // A function that returns a value cannot use ASSERT_ macros, so a changed input is recorded as a
  // failure and the result is still returned.
  EXPECT_EQ(dotFile, readFile(work.path() / "HUVA.HUV")) << "the input changed";
  return result;
}

// The console of a passing run of TWO_DOTS, or of TWO_STRANDS: its second
// strand's dot is bridged without a progress line, so the count stays 2.
const std::string TWO_DOTS_CONSOLE = text::BANNER + text::testing("HUVA.HUV") + text::labels(2) +
                                     text::PASSED + text::generating("HUVA.POV") + text::chain(2) +
                                     text::THANKS;
// Written out by hand because chain() describes a single strand. labels(3) covers all three dots,
// as blank lines get no label, while the closing line counts 2. Each "\r" goes back to the start
// of the line so that the blanks cover the text shown there.
const std::string TWO_STRANDS_CONSOLE =
    text::BANNER + text::testing("HUVA.HUV") + text::labels(3) + text::PASSED +
    text::generating("HUVA.POV") + "\r" + text::blanks(79) + text::connecting(1) + "\r" +
    text::blanks(36) + "\r" + text::blanks(36) + "\r" + text::blanks(72) +
    "\r     2 dots connected.\n" + text::THANKS;

// ------------------------------------------------ same scene as a plain file

struct SameSceneCase {
  const char* what;
  std::string dotFile;
  std::string plainFile;  // the same dots written the ordinary way
  // A reference, so it must name a string that outlives the copies of the case that the test
  // framework keeps. The namespace-scope console constants do; a text built in place would not.
  const std::string& console;
  friend void PrintTo(const SameSceneCase& c, std::ostream* os) { *os << c.what; }
};

class SameSceneAsPlainFile
    : public ::testing::TestWithParam<std::tuple<SameSceneCase, std::vector<std::string>>> {};

// Converts both spellings of the dots with the same options and requires identical scenes. The
// plain run supplies only the reference scene; the console and status are checked on the unusual
// one.
TEST_P(SameSceneAsPlainFile, InEveryDialect) {
  const auto& [c, args] = GetParam();
  Converted plain = convert(c.plainFile, args);
  Converted unusual = convert(c.dotFile, args);

  EXPECT_EQ(0, unusual.run.status);
  EXPECT_EQ(c.console, unusual.run.output);
  // Without this, two runs that both wrote nothing would count as equal scenes.
  EXPECT_FALSE(unusual.scene.empty());
  EXPECT_EQ(plain.scene, unusual.scene);
}

// Combine pairs each of the 8 files with each of the 3 argument lists, giving 24 tests. The
// expected consoles also fix how lines are read: a comment between two dots keeps them in one
// strand, while a line of 50000 blanks and 50000 tabs breaks the strand just as an empty line
// does.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameSceneAsPlainFile,
    ::testing::Combine(
        ::testing::Values(
            SameSceneCase{"CR LF line ends", withCrLf(TWO_DOTS), TWO_DOTS, TWO_DOTS_CONSOLE},
            SameSceneCase{"CR LF line ends around a strand break", withCrLf(TWO_STRANDS),
                          TWO_STRANDS, TWO_STRANDS_CONSOLE},
            SameSceneCase{"no final line feed", withoutFinalFeed(TWO_DOTS), TWO_DOTS,
                          TWO_DOTS_CONSOLE},
            SameSceneCase{"CR LF and no final line feed", withoutFinalFeed(withCrLf(TWO_DOTS)),
                          TWO_DOTS, TWO_DOTS_CONSOLE},
            SameSceneCase{"a field of 100000 characters",
                          "1." + std::string(LONG, '0') + " 2 3 4\n5 6 7 8\n", TWO_DOTS,
                          TWO_DOTS_CONSOLE},
            SameSceneCase{"100000 blanks after the radius",
                          "1 2 3 4" + std::string(LONG, ' ') + "\n5 6 7 8\n", TWO_DOTS,
                          TWO_DOTS_CONSOLE},
            SameSceneCase{"a comment line of 100000 characters",
                          "1 2 3 4\n;" + std::string(LONG, 'x') + "\n5 6 7 8\n", TWO_DOTS,
                          TWO_DOTS_CONSOLE},
            SameSceneCase{"a blank line of 100000 blanks and tabs",
                          "1 2 3 4\n5 6 7 8\n" + std::string(LONG / 2, ' ') +
                              std::string(LONG / 2, '\t') + "\n9 10 11 4\n",
                          TWO_STRANDS, TWO_STRANDS_CONSOLE}),
        ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"/v"},
                          std::vector<std::string>{"/x"})),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so the slash is cut off: "/v"
      // adds "_v". No arguments add nothing, which keeps the three variants of a case distinct.
      const std::vector<std::string>& args = std::get<1>(info.param);
      return nameOf(std::get<0>(info.param).what) + (args.empty() ? "" : "_" + args[0].substr(1));
    });

// ------------------------------------------------ faulty long lines

struct FaultyLineCase {
  const char* what;
  std::string dotFile;
  std::string report;  // what the validator shows between its start and its verdict
  friend void PrintTo(const FaultyLineCase& c, std::ostream* os) { *os << c.what; }
};

class FaultyLongLine : public ::testing::TestWithParam<FaultyLineCase> {};

// Runs with /^, so the expected text starts at the validator's first line instead of the banner.
// After a refusal the scene must hold no bytes and the input must be unchanged.
TEST_P(FaultyLongLine, IsReportedWithItsNumberAndNothingIsWritten) {
  const FaultyLineCase& c = GetParam();
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", c.dotFile);
  ProgramRun run = runHuvaIn(work.path(), {"/^"});

  EXPECT_EQ(1, run.status);
  EXPECT_EQ(text::testing("HUVA.HUV") + c.report + text::REFUSED, run.output);
  EXPECT_EQ("", readFile(work.path() / "HUVA.POV"));
  EXPECT_EQ(c.dotFile, readFile(work.path() / "HUVA.HUV"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultyLongLine,
    ::testing::Values(
        FaultyLineCase{"a letter at the end of 100000 digits",
                       "1 2 3 4\n5 6 7 " + std::string(LONG, '8') + "x\n9 9 9 9\n",
                       text::label(1) + "Invalid character(s) found on this line\n" +
                           text::labels(3).substr(text::label(1).size())},
        FaultyLineCase{"a value of 100000 digits", std::string(LONG, '1') + " 2 3 4\n",
                       "Value out of range on this line\n" + text::label(1)},
        FaultyLineCase{"three values 100000 blanks apart",
                       "1" + std::string(LONG, ' ') + "2" + std::string(LONG, ' ') + "3\n",
                       "Insufficient number of values on this line\n" + text::label(1)},
        FaultyLineCase{
            "a repeat of a field of 100000 characters",
            "1." + std::string(LONG, '5') + " 2 3 4\n1." + std::string(LONG, '5') + " 2 3 5\n",
            text::label(1) + "X, Y, and Z coordinates are the same as the previous line's\n" +
                text::label(2)},
        FaultyLineCase{
            "a second point far into a field", "1 2 3 4\n5 6 ." + std::string(LONG, '7') + ".7 8\n",
            text::label(1) + "Too many decimal characters in Z value\n" + text::label(2)},
        FaultyLineCase{
            "no final line feed after too few values", "1 2 3 4\n1 2 3",
            text::label(1) + "Insufficient number of values on this line\n" + text::label(2)}),
    nameOfCase);

// ------------------------------------------------ long names and arguments

// A relative path of exactly `length` characters through nested folders,
// which are made under `work`.
std::string longPath(const fs::path& work, std::size_t length, const std::string& fileName) {
  // Each folder name is 49 characters, 50 with its slash, which keeps every path component under
  // the usual limit of 255 bytes. A single name of 1000 characters could not be created at all.
  const std::string folder(49, 'd');
  // Folders are added only while another one still leaves room for the file name. For length 1000
  // and ".pov" that makes 19 folders, or 950 characters.
  std::string path;
  while (path.size() + folder.size() + 1 + fileName.size() < length) path += folder + "/";
  // Pads the last component to the exact length: 1000 - 950 - 4 gives 46 letters before ".pov".
  // The subtraction is unsigned, so `length` must be at least the size of `fileName`.
  path += std::string(length - path.size() - fileName.size(), 'f') + fileName;
  // Makes only the folders; the file itself is left to the test or to huva.
  fs::create_directories(work / fs::path(path).parent_path());
  return path;
}

TEST(LongName, AnOutputPathOf1000CharactersIsUsedWhole) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  const std::string name = longPath(work.path(), 1000, ".pov");
  ASSERT_EQ(1000u, name.size());
  ProgramRun run = runHuvaIn(work.path(), {"/o", name});

  EXPECT_EQ(0, run.status);
  EXPECT_EQ(text::BANNER + text::testing("HUVA.HUV") + text::labels(2) + text::PASSED +
                text::generating(name) + text::chain(2) + text::THANKS,
            run.output);
  // The reference comes from a separate run under the default names, so the long path may change
  // where the scene goes but not its content.
  EXPECT_EQ(convert(TWO_DOTS, {}).scene, readFile(work.path() / name));
}

TEST(LongName, AnInputPathOf1000CharactersIsUsedWhole) {
  TempDir work;
  const std::string name = longPath(work.path(), 1000, ".huv");
  writeFile(work.path() / name, TWO_DOTS);
  ProgramRun run = runHuvaIn(work.path(), {"/^", "/i", name});

  EXPECT_EQ(0, run.status);
  EXPECT_EQ(text::testing(name) + text::labels(2) + text::PASSED + text::generating("HUVA.POV") +
                text::quietChain(2) + text::THANKS,
            run.output);
  EXPECT_EQ(convert(TWO_DOTS, {}).scene, readFile(work.path() / "HUVA.POV"));
}

TEST(LongName, AnObjectNameOf100000CharactersIsDeclaredWhole) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  const std::string name(LONG, 'N');
  ProgramRun run = runHuvaIn(work.path(), {"/^", "/n", name});

  EXPECT_EQ(0, run.status);
  EXPECT_EQ(text::testing("HUVA.HUV") + text::labels(2) + text::PASSED +
                text::generating("HUVA.POV") + text::quietChain(2) + text::THANKS,
            run.output);
  const std::string scene = readFile(work.path() / "HUVA.POV");
  // The line feed and "#declare " before the name and " =" after it pin both ends, so a shortened
  // or lengthened name would not be found.
  EXPECT_NE(std::string::npos, scene.find("\n#declare " + name + " =\n"));
}

struct LongArgumentCase {
  const char* what;
  std::string argument;
  friend void PrintTo(const LongArgumentCase& c, std::ostream* os) { *os << c.what; }
};

class UnknownLongArgument : public ::testing::TestWithParam<LongArgumentCase> {};

// Examined whole: no shortened form of it may be taken for an option.
TEST_P(UnknownLongArgument, ShowsTheUsageWithStatus1) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  // Taken after the input is written, so any file the run adds, changes or removes shows up as a
  // difference.
  const auto before = snapshot(work.path());
  ProgramRun run = runHuvaIn(work.path(), {GetParam().argument});

  EXPECT_EQ(1, run.status);
  EXPECT_EQ(text::USAGE, run.output);
  EXPECT_EQ(before, snapshot(work.path()));
}

// The last two would resemble short options if cut or normalized: "/s" without its trailing
// blanks, and 99998 zeros followed by "10", which as a number is just 10. Both must still lead to
// the usage screen.
INSTANTIATE_TEST_SUITE_P(Cases, UnknownLongArgument,
                         ::testing::Values(LongArgumentCase{"1000 letters", std::string(1000, 'q')},
                                           LongArgumentCase{"a switch followed by 1000 blanks",
                                                            "/s" + std::string(1000, ' ')},
                                           LongArgumentCase{
                                               "a precision of 100000 characters",
                                               "/" + std::string(LONG - 2, '0') + "10"}),
                         nameOfCase);

// ------------------------------------------------ files without dots

struct NoDotCase {
  const char* what;
  std::string dotFile;
  friend void PrintTo(const NoDotCase& c, std::ostream* os) { *os << c.what; }
};

class NoDot : public ::testing::TestWithParam<NoDotCase> {};

TEST_P(NoDot, PassesAndLeavesTheSceneEmpty) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", GetParam().dotFile);
  ProgramRun run = runHuvaIn(work.path(), {});

  EXPECT_EQ(0, run.status);
  EXPECT_EQ(text::BANNER + text::testing("HUVA.HUV") + text::PASSED + text::generating("HUVA.POV") +
                text::NO_DATA + text::THANKS,
            run.output);
  // Checked first, so that the empty text below means a scene file that was created and left
  // empty.
  ASSERT_TRUE(fs::exists(work.path() / "HUVA.POV"));
  EXPECT_EQ("", readFile(work.path() / "HUVA.POV"));
}

// Quiet drops the banner and the no-data message, but the validator's lines and the thank-you line
// stay.
TEST_P(NoDot, QuietLeavesOutNoDataFound) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", GetParam().dotFile);
  ProgramRun run = runHuvaIn(work.path(), {"/^", "/v"});

  EXPECT_EQ(0, run.status);
  EXPECT_EQ(text::testing("HUVA.HUV") + text::PASSED + text::generating("HUVA.POV") + text::THANKS,
            run.output);
  EXPECT_EQ("", readFile(work.path() / "HUVA.POV"));
}

// The NUL case builds its string from a count, because a literal starting with "\0" would convert
// to an empty string. Its line must pass as one without a dot, as must lines of tabs, vertical
// tabs and form feeds.
INSTANTIATE_TEST_SUITE_P(
    Cases, NoDot,
    ::testing::Values(NoDotCase{"an empty file", ""},
                      NoDotCase{"only comments", "; one\n   ; two\n;three"},
                      NoDotCase{"only blank lines", "\n\n \t \n\v\f\n"},
                      NoDotCase{"comments and blank lines with CR LF", "; one\r\n\r\n;\r\n \r\n"},
                      NoDotCase{"a comment of 100000 characters", ";" + std::string(LONG, '1')},
                      NoDotCase{"a line that is only a NUL byte", std::string(1, '\0') + "\n"}),
    nameOfCase);

// ------------------------------------------------ many dots

// Beyond 32767 the line labels, the progress lines and the count go on
// counting truly.
TEST(ManyDots, CountsBeyondA16BitCounter) {
  // Above 32767, so a signed 16-bit counter would wrap, showing 40000 as -25536.
  constexpr int DOTS = 40000;
  std::string dots;
  // Each x differs from the one before, so the validator has no repeated coordinates to report,
  // and without blank lines all dots form one strand.
  for (int i = 0; i < DOTS; ++i) dots += std::to_string(i) + " 0 0 1\n";
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", dots);
  // The scene goes to /dev/null because only the console matters here. Without /^ the full
  // progress text is compared, up to the last dot.
  ProgramRun run = runHuvaIn(work.path(), {"/o", "/dev/null", "/v", "/p"});

  EXPECT_EQ(0, run.status);
  EXPECT_EQ(text::BANNER + text::testing("HUVA.HUV") + text::labels(DOTS) + text::PASSED +
                text::generating("/dev/null") + text::chain(DOTS) + text::THANKS,
            run.output);
}

}  // namespace
