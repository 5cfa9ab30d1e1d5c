// The built program and its console: a console that goes into the input is
// refused before anything is read, a console that cannot be written never
// costs the scene, --version answers in one line, and the /u form refuses a
// model name POV-Ray 3.7 cannot declare.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <ostream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "case_names.h"
#include "console_texts.h"
#include "folder_snapshot.h"
#include "launch.h"
#include "run_program.h"

namespace fs = std::filesystem;
namespace text = huva::testing::console;
using huva::testing::Ended;
using huva::testing::Launch;
using huva::testing::launchIn;
using huva::testing::nameOfCase;
using huva::testing::ProgramRun;
using huva::testing::readFile;
using huva::testing::runHuvaIn;
using huva::testing::snapshot;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

const std::string TWO_DOTS = "1 2 3 4\n5 6 7 8\n";
const std::string INTO_INPUT = "\nError: the console output goes into the input file\n";

// ---------------------------------------------------------------- console into the input

// `huva ... >> HUVA.HUV`: nothing is read and nothing at all is written into
// the input, not even the banner; the message goes to standard error.
TEST(ConsoleIntoInput, StandardOutputIsRefusedAndTheInputStaysAsItWas) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  writeFile(work.path() / "HUVA.POV", "// old\n");
  const auto before = snapshot(work.path());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"/^"}, {"/i", "HUVA.HUV", "/o", "scene.pov"}}) {
    Ended run = launchIn(work.path(), {.args = args, .outputInto = work.path() / "HUVA.HUV"});
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(INTO_INPUT, run.error);
    EXPECT_EQ(before, snapshot(work.path()));
  }
}

// Standard error into the input: the message goes to the console as usual.
TEST(ConsoleIntoInput, StandardErrorIsRefusedToo) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  const auto before = snapshot(work.path());
  Ended run = launchIn(work.path(), {.args = {"/^"}, .errorInto = work.path() / "HUVA.HUV"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(INTO_INPUT, run.output);
  EXPECT_EQ(before, snapshot(work.path()));
}

// Both into the input (2>&1): nothing can be said, the status says it.
TEST(ConsoleIntoInput, BothStreamsLeaveOnlyTheStatus) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  const auto before = snapshot(work.path());
  Ended run = launchIn(
      work.path(), {.outputInto = work.path() / "HUVA.HUV", .errorInto = work.path() / "HUVA.HUV"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(before, snapshot(work.path()));
}

// /dev/null as input and as console is not the case: it is no regular file.
TEST(ConsoleIntoInput, NullDeviceAsInputAndConsoleIsNotThisCase) {
  TempDir work;
  Ended run = launchIn(
      work.path(),
      {.args = {"/^", "/i", "/dev/null"}, .outputInto = "/dev/null", .errorInto = "/dev/null"});
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("", readFile(work.path() / "HUVA.POV"));
}

// ---------------------------------------------------------------- console that fails

// `huva ... | head -c 100`: the console's reader goes away early. SIGPIPE is
// ignored and console writes that fail are dropped, so the scene is whole
// and the status is the scene's.
TEST(ConsoleFails, AClosedPipeNeverCostsTheScene) {
  TempDir expected;
  std::string dots;
  for (int i = 0; i < 20000; ++i) dots += std::to_string(i) + " 0 0 1\n";
  writeFile(expected.path() / "HUVA.HUV", dots);
  ASSERT_EQ(0, runHuvaIn(expected.path(), {}).status);

  TempDir work;
  writeFile(work.path() / "HUVA.HUV", dots);
  ASSERT_EQ(0, ::mkfifo((work.path() / "console").c_str(), 0644));
  int reader = ::open((work.path() / "console").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  huva::testing::Running run(work.path(), {.outputInto = work.path() / "console"});
  struct pollfd ready = {reader, POLLIN, 0};
  ASSERT_EQ(1, ::poll(&ready, 1, 30000)) << "no console text came";
  char some[100];
  EXPECT_GT(::read(reader, some, sizeof some), 0);
  ::close(reader);
  Ended ended = run.wait();

  EXPECT_EQ(0, ended.signal);
  EXPECT_EQ(0, ended.status);
  EXPECT_TRUE(readFile(expected.path() / "HUVA.POV") == readFile(work.path() / "HUVA.POV"));
}

// A full console (a full device as standard output) does not either.
TEST(ConsoleFails, AFullConsoleNeverCostsTheScene) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  TempDir devices;
  if (::mknod((devices.path() / "full").c_str(), S_IFCHR | 0666, ::makedev(1, 7)) != 0) {
    GTEST_SKIP() << "cannot make a device (needs root)";
  }
  Ended run = launchIn(work.path(), {.outputInto = devices.path() / "full"});
  EXPECT_EQ(0, run.status);
  EXPECT_FALSE(readFile(work.path() / "HUVA.POV").empty());
}

// ---------------------------------------------------------------- --version

TEST(Version, PrintsOneLineAndEndsWithStatus0) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  const auto before = snapshot(work.path());
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--version"},
                                               {"/^", "/u", "--version"},
                                               // Like help, it ends the parse where it is reached.
                                               {"--version", "/q"},
                                               {"/m", "/c", "--version"}}) {
    ProgramRun run = runHuvaIn(work.path(), args);
    EXPECT_EQ(0, run.status) << args[0];
    EXPECT_EQ("HUVA 2.0d\n", run.output) << args[0];
  }
  EXPECT_EQ(before, snapshot(work.path()));
}

TEST(Version, OnlyThatSpelling) {
  TempDir work;
  for (const char* arg : {"-version", "--Version", "/version", "--versions", "--version="}) {
    ProgramRun run = runHuvaIn(work.path(), {arg});
    EXPECT_EQ(1, run.status) << arg;
    EXPECT_EQ(text::USAGE, run.output) << arg;
  }
}

TEST(Version, AsAValueItIsAName) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  ProgramRun run = runHuvaIn(work.path(), {"/^", "/o", "--version"});
  EXPECT_EQ(0, run.status);
  EXPECT_FALSE(readFile(work.path() / "--version").empty());
}

// ---------------------------------------------------------------- names POV-Ray can declare

struct NameCase {
  const char* what;
  std::string name;
  bool declarable;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }
};

class ObjectName : public ::testing::TestWithParam<NameCase> {};

const std::string UNDECLARABLE = "\nSorry, the object name is not a name POV-Ray can declare\n";

// With /u an undeclarable name is refused before any file is opened; the
// other forms take any name, as before.
TEST_P(ObjectName, IsRefusedByTheUFormOnlyWhenPovrayCannotDeclareIt) {
  const NameCase& c = GetParam();
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  const auto before = snapshot(work.path());

  ProgramRun run = runHuvaIn(work.path(), {"/^", "/u", "/n", c.name});
  if (c.declarable) {
    EXPECT_EQ(0, run.status);
    EXPECT_NE(std::string::npos,
              readFile(work.path() / "HUVA.POV").find("#declare " + c.name + " ="));
  } else {
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(UNDECLARABLE, run.output);
    EXPECT_EQ(before, snapshot(work.path()));
  }
  for (const char* form : {"/k", "/v", "/x"}) {  // /k: the legacy form
    TempDir other;
    writeFile(other.path() / "HUVA.HUV", TWO_DOTS);
    EXPECT_EQ(0, runHuvaIn(other.path(), {"/^", form, "/n", c.name}).status) << form;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectName,
    ::testing::Values(
        NameCase{"a blank inside", "My Thing", false}, NameCase{"a digit first", "3D", false},
        NameCase{"a minus sign", "my-thing", false}, NameCase{"a keyword", "sphere", false},
        NameCase{"a short keyword", "x", false}, NameCase{"a built-in name", "version", false},
        NameCase{"a directive word", "declare", false},
        NameCase{"the form's own name", "HuvaSavedVersion", false},
        NameCase{"256 characters", std::string(256, 'A'), false},
        NameCase{"a percent sign", "Thing%d", false}, NameCase{"a dot", "my.thing", false},
        NameCase{"a letter beyond ASCII", "Th\xc3\xa9", false},
        NameCase{"the default", "YourThing", true},
        NameCase{"a keyword in another case", "Sphere", true},
        NameCase{"an underscore first", "_thing", true}, NameCase{"a lone underscore", "_", true},
        NameCase{"digits and underscores", "Thing_2", true},
        NameCase{"a keyword with more", "sphere2", true},
        NameCase{"255 characters", std::string(255, 'A'), true}),
    nameOfCase);

TEST(ObjectNameRefusal, ComesAfterTheOtherRefusals) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", TWO_DOTS);
  ProgramRun both = runHuvaIn(work.path(), {"/u", "/m", "/c", "/n", "3D"});
  EXPECT_EQ("\nSorry, you cannot combine the /m and /c parameters\n", both.output);
  ProgramRun fudge = runHuvaIn(work.path(), {"/u", "/f", "1e200", "/n", "3D"});
  EXPECT_EQ("\nSorry, the fudge factor is out of range\n", fudge.output);
  // Refusals 3 to 7 come first too; the complete scene (/w) declares the
  // model just as /u does.
  ProgramRun scene = runHuvaIn(work.path(), {"/w", "/v", "/n", "3D"});
  EXPECT_EQ("\nSorry, /w writes a POV-Ray 3.7 scene and cannot be combined with /v or /x\n",
            scene.output);
  ProgramRun merge = runHuvaIn(work.path(), {"/j", "/n", "3D"});
  EXPECT_EQ("\nSorry, /j needs the /u or /w form\n", merge.output);
  ProgramRun whole = runHuvaIn(work.path(), {"/w", "/n", "3D"});
  EXPECT_EQ(1, whole.status);
  EXPECT_EQ(UNDECLARABLE, whole.output);
  EXPECT_EQ(0, runHuvaIn(work.path(), {"/^", "/w", "/n", "Thing3D"}).status);
  // The last form named counts: /u then /v takes any name.
  EXPECT_EQ(0, runHuvaIn(work.path(), {"/^", "/u", "/v", "/n", "3D"}).status);
  ProgramRun last = runHuvaIn(work.path(), {"/v", "/u", "/n", "3D"});
  EXPECT_EQ(1, last.status);
  EXPECT_EQ(UNDECLARABLE, last.output);
}

}  // namespace
