// The built program on the ways a run can fail: a full disk, an input it
// cannot read, files it cannot open, and an output that is the input. Each
// case checks the exact console text, the exit status, and that no file was
// lost or changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <vector>

#include "case_names.h"
#include "console_texts.h"
#include "folder_snapshot.h"
#include "run_program.h"

namespace fs = std::filesystem;
namespace text = huva::testing::console;
using huva::testing::nameOfCase;
using huva::testing::ProgramRun;
using huva::testing::readFile;
using huva::testing::runHuvaIn;
using huva::testing::snapshot;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

const std::string TWO_DOTS = "1 2 3 4\n5 6 7 8\n";

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// `count` dot lines of one strand, each dot one unit further along x.
std::string dotLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += std::to_string(i) + " 0 0 1\n";
  return lines;
}

// ---------------------------------------------------------------- writing

struct FullDiskCase {
  const char* what;
  int dots;
  bool quiet;
  friend void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.what; }
};

// A full disk is seen at the latest when the scene is closed: the count is
// already shown, then the write error replaces the thank-you line.
std::string fullDiskConsole(const FullDiskCase& c) {
  std::string console = c.quiet ? "" : text::BANNER;
  console +=
      text::testing("HUVA.HUV") + text::labels(c.dots) + text::PASSED + text::generating("full");
  console += c.quiet ? text::quietChain(c.dots) : text::chain(c.dots);
  return console + text::WRITE_ERROR;
}

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// The full device is a node of the test's own folder (making one needs
// root), so that a run that replaced its output could never replace the
// machine's /dev/full.
TEST_P(FullDisk, ReportsTheWriteErrorWithStatus1) {
  const FullDiskCase& c = GetParam();
  TempDir work;
  if (::mknod((work.path() / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make a full device here (needs root)";
  }
  writeFile(work.path() / "HUVA.HUV", dotLines(c.dots));

  std::vector<std::string> args = {"/o", "full"};
  if (c.quiet) args.push_back("/^");
  ProgramRun run = runHuvaIn(work.path(), args);

  EXPECT_EQ(1, run.status);
  EXPECT_EQ(fullDiskConsole(c), run.output);
  struct stat node {};
  ASSERT_EQ(0, ::lstat((work.path() / "full").c_str(), &node));
  EXPECT_TRUE(S_ISCHR(node.st_mode)) << "the device was replaced";
  EXPECT_EQ((std::set<std::string>{"HUVA.HUV", "full"}), namesIn(work.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDisk,
    ::testing::Values(FullDiskCase{"one dot, seen when the scene is closed", 1, false},
                      FullDiskCase{"two dots, quiet", 2, true},
                      // Far more scene text than one buffer: the writes fail
                      // during the walk, which still runs to its end.
                      FullDiskCase{"thirty thousand dots, quiet", 30000, true}),
    nameOfCase);

// ---------------------------------------------------------------- reading

TEST(ReadError, AFolderAsInputIsAReadErrorAndLeavesNoOutput) {
  TempDir work;
  fs::create_directory(work.path() / "dots");
  const auto before = snapshot(work.path());
  ProgramRun run = runHuvaIn(work.path(), {"/i", "dots"});

  EXPECT_EQ(1, run.status);
  EXPECT_EQ(text::BANNER + text::READ_ERROR, run.output);
  EXPECT_EQ(before, snapshot(work.path()));
}

TEST(ReadError, QuietKeepsTheReadError) {
  TempDir work;
  fs::create_directory(work.path() / "dots");
  ProgramRun run = runHuvaIn(work.path(), {"/^", "/idots", "/o", "scene.pov"});

  EXPECT_EQ(1, run.status);
  EXPECT_EQ(text::READ_ERROR, run.output);
  EXPECT_FALSE(fs::exists(work.path() / "scene.pov"));
}

// ---------------------------------------------------------------- opening

struct OpenFailureCase {
  const char* what;
  std::vector<std::string> args;
  const std::string& console;  // after the banner
  friend void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.what; }
};

const std::string LONG_NAME(1000, 'n');

class OpenFailure : public ::testing::TestWithParam<OpenFailureCase> {};

// The file that cannot be opened is reported with the usage screen; nothing
// is created, not even under a shortened name.
TEST_P(OpenFailure, ShowsItsMessageAndTheUsageWithStatus1) {
  const OpenFailureCase& c = GetParam();
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  fs::create_directory(work.path() / "folder");
  const auto before = snapshot(work.path());

  ProgramRun run = runHuvaIn(work.path(), c.args);

  EXPECT_EQ(1, run.status);
  EXPECT_EQ(text::BANNER + c.console, run.output);
  EXPECT_EQ(before, snapshot(work.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenFailure,
    ::testing::Values(
        OpenFailureCase{"output in a folder that does not exist",
                        {"/o", "missing/scene.pov"},
                        text::CANNOT_OPEN_OUTPUT},
        OpenFailureCase{"output that is a folder", {"/o", "folder"}, text::CANNOT_OPEN_OUTPUT},
        OpenFailureCase{"empty output name", {"/o"}, text::CANNOT_OPEN_OUTPUT},
        OpenFailureCase{
            "output name of 1000 characters", {"/o", LONG_NAME}, text::CANNOT_OPEN_OUTPUT},
        OpenFailureCase{"attached output name of 1000 characters",
                        {"/o" + LONG_NAME},
                        text::CANNOT_OPEN_OUTPUT},
        OpenFailureCase{"input that does not exist", {"/i", "absent.huv"}, text::CANNOT_OPEN_INPUT},
        OpenFailureCase{"input in a folder that does not exist",
                        {"/i", "missing/HUVA.HUV"},
                        text::CANNOT_OPEN_INPUT},
        OpenFailureCase{
            "input name of 1000 characters", {"/i", LONG_NAME}, text::CANNOT_OPEN_INPUT}),
    nameOfCase);

// ---------------------------------------------------------------- same file

struct SameFileCase {
  const char* what;
  std::vector<std::string> args;  // "@" stands for the work folder's absolute path
  friend void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.what; }
};

// The work folder holds HUVA.HUV, a symbolic link and a hard link to it, and
// a subfolder with a link that leads back up to it.
void makeLinks(const fs::path& work) {
  writeFile(work / "HUVA.HUV", TWO_DOTS);
  fs::create_symlink("HUVA.HUV", work / "soft.huv");
  fs::create_hard_link(work / "HUVA.HUV", work / "hard.huv");
  fs::create_directory(work / "sub");
  fs::create_symlink("../HUVA.HUV", work / "sub" / "up.huv");
}

std::vector<std::string> withFolder(std::vector<std::string> args, const fs::path& work) {
  for (std::string& arg : args) {
    if (arg[0] == '@') arg = work.string() + arg.substr(1);
  }
  return args;
}

class SameFile : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFile, IsRefusedAndTheInputStaysByteForByte) {
  TempDir work;
  makeLinks(work.path());
  const auto before = snapshot(work.path());

  ProgramRun run = runHuvaIn(work.path(), withFolder(GetParam().args, work.path()));

  EXPECT_EQ(1, run.status);
  EXPECT_EQ(text::OUTPUT_IS_INPUT, run.output);
  EXPECT_EQ(before, snapshot(work.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SameFile,
    ::testing::Values(
        SameFileCase{"the same name", {"/^", "/o", "HUVA.HUV"}},
        SameFileCase{"the same name in both options", {"/^", "/i", "HUVA.HUV", "/oHUVA.HUV"}},
        SameFileCase{"a leading ./", {"/^", "/o", "./HUVA.HUV"}},
        SameFileCase{"a detour through a subfolder", {"/^", "/o", "sub/../HUVA.HUV"}},
        SameFileCase{"doubled slashes", {"/^", "/o", ".//sub//..//HUVA.HUV"}},
        SameFileCase{"the absolute path", {"/^", "/o", "@/HUVA.HUV"}},
        SameFileCase{"the absolute path as input", {"/^", "/i", "@/HUVA.HUV", "/o", "HUVA.HUV"}},
        SameFileCase{"a symbolic link as output", {"/^", "/o", "soft.huv"}},
        SameFileCase{"a symbolic link as input", {"/^", "/i", "soft.huv", "/o", "HUVA.HUV"}},
        SameFileCase{"a link in a subfolder", {"/^", "/o", "sub/up.huv"}},
        SameFileCase{"a hard link as output", {"/^", "/o", "hard.huv"}},
        SameFileCase{"two links to one file", {"/^", "/i", "soft.huv", "/o", "hard.huv"}}),
    nameOfCase);

TEST(SameFileRefusal, FollowsTheBanner) {
  TempDir work;
  makeLinks(work.path());
  ProgramRun run = runHuvaIn(work.path(), {"/o", "hard.huv"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(text::BANNER + text::OUTPUT_IS_INPUT, run.output);
}

// A file with the same bytes is another file: it is overwritten as usual.
TEST(SameFileRefusal, ACopyOfTheInputIsAnOrdinaryOutput) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  writeFile(work.path() / "copy.huv", TWO_DOTS);
  ProgramRun run = runHuvaIn(work.path(), {"/o", "copy.huv"});

  EXPECT_EQ(0, run.status);
  EXPECT_EQ(text::BANNER + text::testing("HUVA.HUV") + text::labels(2) + text::PASSED +
                text::generating("copy.huv") + text::chain(2) + text::THANKS,
            run.output);
  EXPECT_EQ(TWO_DOTS, readFile(work.path() / "HUVA.HUV"));
  EXPECT_NE(TWO_DOTS, readFile(work.path() / "copy.huv"));
}

// An output link that leads nowhere is not the input: the file it names is
// written.
TEST(SameFileRefusal, ADanglingLinkIsWrittenThrough) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  fs::create_symlink("scene.pov", work.path() / "link.pov");
  ProgramRun run = runHuvaIn(work.path(), {"/^", "/o", "link.pov"});

  EXPECT_EQ(0, run.status);
  EXPECT_EQ(text::testing("HUVA.HUV") + text::labels(2) + text::PASSED +
                text::generating("link.pov") + text::quietChain(2) + text::THANKS,
            run.output);
  EXPECT_TRUE(fs::is_symlink(work.path() / "link.pov"));
  EXPECT_FALSE(readFile(work.path() / "scene.pov").empty());
  EXPECT_EQ(TWO_DOTS, readFile(work.path() / "HUVA.HUV"));
}

}  // namespace
