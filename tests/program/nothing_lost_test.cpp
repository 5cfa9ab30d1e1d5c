// The built program on every way a run can end early: whatever happens, an
// existing scene stays byte for byte as it was and no temporary file is
// left. Faults are real: a file size limit, and an LD_PRELOAD shim
// (tests/shims) that fails reads or memory, or changes the input as the
// program rewinds it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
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
using huva::testing::readFile;
using huva::testing::snapshot;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

const std::string OLD_SCENE = "// the last good scene\n";
const std::string CHANGED = "\nError: the input file changed while it was read\n";
const std::string MEMORY = "Memory allocation error\nProgram aborted\n";

// `count` dots of one strand, every line as long as the others.
std::string dotLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += std::to_string(1000000 + i) + ".5 0.25 0.125 1.5\n";
  return lines;
}

// The lines a writer appends, cuts off or rewrites in the cases below: an
// overflowing number, a word, a negative infinite radius.
const std::string BAD_LINES = "1e400 0 0 1\nabc def\n2 2 2 -1e400\n";
const std::string THREE_STRANDS = "0 0 0 1\n1 0 0 1\n\n2 0 0 1\n3 0 0 1\n\n4 0 0 1\n5 0 0 1\n";

std::string shimAt(int seek) { return "HUVA_SHIM_AT=" + std::to_string(seek); }
std::string preload(const char* shim) { return std::string("LD_PRELOAD=") + shim; }

// The console of a quiet run over `dots` sound dots up to "Generating".
std::string upToGenerating(int dots, const std::string& output = "scene.pov") {
  return text::testing("HUVA.HUV") + text::labels(dots) + text::PASSED + text::generating(output);
}

// ---------------------------------------------------------------- failures

struct FailureCase {
  const char* what;
  std::string dots;                  // the dot file HUVA.HUV
  std::vector<std::string> options;  // besides /^ and /o scene.pov
  std::vector<std::string> environment;
  std::optional<rlim_t> fileSizeLimit;
  std::string console;
  bool changesInput = false;  // the case itself changes the dot file
  friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }
};

// The folder's entries, the dot file left out when the case changes it.
std::map<std::string, std::string> entriesOf(const fs::path& folder, bool withoutInput) {
  std::map<std::string, std::string> entries = snapshot(folder);
  if (withoutInput) entries.erase("HUVA.HUV");
  return entries;
}

class Failure : public ::testing::TestWithParam<FailureCase> {};

// The work folder holds the dot file and an existing scene with its own
// permission bits; after the failed run both are as they were, and nothing
// else is there.
// Runs the case with `leading` before its arguments.
void checkFailure(const FailureCase& c, const std::vector<std::string>& leading) {
  TempDir work;
  writeFile(work.path() / "HUVA.HUV", c.dots);
  writeFile(work.path() / "scene.pov", OLD_SCENE);
  fs::permissions(work.path() / "scene.pov", fs::perms(0640));
  const auto before = entriesOf(work.path(), c.changesInput);

  Launch launch;
  launch.args = leading;
  launch.args.insert(launch.args.end(), {"/^", "/o", "scene.pov"});
  launch.args.insert(launch.args.end(), c.options.begin(), c.options.end());
  launch.environment = c.environment;
  // Under AddressSanitizer a preloaded shim comes before its runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  launch.environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                               ":verify_asan_link_order=0");
  launch.fileSizeLimit = c.fileSizeLimit;
  Ended run = launchIn(work.path(), launch);

  EXPECT_EQ(1, run.status);
  EXPECT_EQ(c.console, run.output);
  EXPECT_EQ(before, entriesOf(work.path(), c.changesInput));
  EXPECT_EQ(fs::perms(0640), fs::status(work.path() / "scene.pov").permissions());
}

TEST_P(Failure, EndsWithStatus1AndLeavesTheOldSceneAlone) { checkFailure(GetParam(), {}); }

// The same console, status and folder on one thread and on several: a write
// error found by a worker is reported where one thread reports it, and a
// read error or a changed input where one thread finds it, also when the
// dots are read ahead on several threads (8).
TEST_P(Failure, SameOnEveryThreadCount) {
  for (const char* threads : {"1", "2", "5", "8"}) {
    SCOPED_TRACE(std::string("--threads ") + threads);
    checkFailure(GetParam(), {"--threads", threads});
  }
}

// The message of a faulty line stands after the label of the line before it.
const std::string INVALID = "Invalid character(s) found on this line\n";
const std::string OUT_OF_RANGE = "Value out of range on this line\n";
const std::string FAULTY_CONSOLE = text::testing("HUVA.HUV") + text::label(1) + INVALID +
                                   text::label(2) + text::label(3) + text::REFUSED;

std::vector<FailureCase> failureCases() {
  const std::string TWO = dotLines(2);
  std::vector<FailureCase> cases = {
      {"faulty dot file",
       TWO.substr(0, TWO.size() / 2) + "abc\n" + TWO.substr(TWO.size() / 2),
       {},
       {},
       {},
       FAULTY_CONSOLE},
      // 100 blocks of 1024 bytes, as `ulimit -f 100` sets it: SIGXFSZ is
      // ignored, so the limit is a write error.
      // (The console, also a file here, stays below the limit.)
      {"file size limit",
       dotLines(500),
       {},
       {},
       100 * 1024,
       upToGenerating(500) + text::quietChain(500) + text::WRITE_ERROR},
      // The validation reads the file once and rewinds it (seek 1); the walk
      // reads the first dot, then rewinds (seek 2) and reads the model.
      {"read error on the walk's last read",
       dotLines(50),
       {},
       {preload(HUVA_FAULT_SHIM), shimAt(1), "HUVA_SHIM_FAULT=read-end"},
       {},
       upToGenerating(50) + text::quietChain(50) + text::READ_ERROR},
      {"read error on the walk's first read",
       dotLines(50),
       {},
       {preload(HUVA_FAULT_SHIM), shimAt(1), "HUVA_SHIM_FAULT=read"},
       {},
       upToGenerating(50) + text::READ_ERROR},
      // A file that cannot be read at all fails before anything is shown,
      // as a folder does.
      {"read error on the validation's first read",
       dotLines(50),
       {},
       {preload(HUVA_FAULT_SHIM), shimAt(0), "HUVA_SHIM_FAULT=read"},
       {},
       text::READ_ERROR},
      // The first read (64 KiB: 2,621 whole lines of 25 bytes) is checked
      // and shown; the line it cuts off is not.
      {"read error in the validation's second read",
       dotLines(3000),
       {},
       {preload(HUVA_FAULT_SHIM), shimAt(0), "HUVA_SHIM_FAULT=read", "HUVA_SHIM_SPARE=1"},
       {},
       text::testing("HUVA.HUV") + text::labels(65536 / 25) + text::READ_ERROR},
      {"read error on the validation's last read",
       dotLines(50),
       {},
       {preload(HUVA_FAULT_SHIM), shimAt(0), "HUVA_SHIM_FAULT=read-end"},
       {},
       text::testing("HUVA.HUV") + text::labels(50) + text::READ_ERROR},
  };
  // The temporary file cannot be made for a reason other than the folder's
  // permissions or mount: the output is not opened, not written in place.
  const struct {
    const char* what;
    const char* error;
  } noTemporary[] = {{"no descriptor for the temporary file", "EMFILE"},
                     {"no room for the temporary file", "ENOSPC"},
                     {"no quota for the temporary file", "EDQUOT"}};
  for (const auto& c : noTemporary) {
    cases.push_back({c.what,
                     dotLines(50),
                     {},
                     {preload(HUVA_FAULT_SHIM), std::string("HUVA_SHIM_MKOSTEMP=") + c.error},
                     {},
                     text::CANNOT_OPEN_OUTPUT});
  }
#ifndef HUVA_SANITIZED  // the sanitizers bring their own malloc
  cases.push_back({"memory exhausted in the walk",
                   dotLines(50),
                   {"/u"},
                   {preload(HUVA_MALLOC_SHIM), shimAt(2), "HUVA_SHIM_FAULT=malloc"},
                   {},
                   upToGenerating(50) + MEMORY});
#endif

  // The input changed as it is rewound after the validation (seek 1),
  // before the walk: refused before the walk shows anything of it.
  struct Change {
    const char* what;
    const char* command;
  };
  const Change changes[] = {
      {"appended", "printf '%s' \"$HUVA_TEST_BAD\" >> HUVA.HUV"},
      {"truncated", "truncate -s 21 HUVA.HUV"},
      // In place: a new file renamed over the name would not be the open one.
      {"rewritten", "printf '%s' \"$HUVA_TEST_STRANDS\" > HUVA.HUV"},
  };
  const std::vector<std::string> changeEnvironment = {
      preload(HUVA_FAULT_SHIM), "HUVA_TEST_BAD=" + BAD_LINES,
      "HUVA_TEST_STRANDS=" + THREE_STRANDS,
      // Its first dot's 1000000 becomes 9000000: the same size, and the
      // time of the last write put back, so that only the lines tell.
      "HUVA_TEST_UNSEEN=t=$(stat -c %.9Y HUVA.HUV) && printf 9 | dd of=HUVA.HUV conv=notrunc "
      "status=none && touch -d \"@$t\" HUVA.HUV"};
  // The descriptions live as long as the cases; all are made before any is
  // taken, so none moves.
  static std::vector<std::string> names;
  for (const Change& change : changes) {
    names.push_back(std::string("input ") + change.what + " at rewind 1");
  }
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    std::vector<std::string> environment = changeEnvironment;
    environment.push_back(shimAt(1));
    environment.push_back(std::string("HUVA_SHIM_RUN=") + changes[i].command);
    cases.push_back({names[i].c_str(), dotLines(10), {}, environment, {},
                     upToGenerating(10) + CHANGED, true});
  }
  // Rewritten where the file system cannot tell: the walk reads the new
  // dots, and the file is refused at the walk's end, as the lines it read
  // are not the lines the validation read.
  {
    std::vector<std::string> environment = changeEnvironment;
    environment.push_back(shimAt(1));
    environment.push_back("HUVA_SHIM_RUN=eval \"$HUVA_TEST_UNSEEN\"");
    cases.push_back({"input rewritten unseen at rewind 1", dotLines(10), {}, environment, {},
                     upToGenerating(10) + text::quietChain(10) + CHANGED, true});
  }
  // Between a form's measuring pass (seek 2; /u /t measures which strands
  // keep an object) and its writing pass (seek 3): refused at the writing
  // pass's end.
  {
    std::vector<std::string> environment = changeEnvironment;
    environment.push_back(shimAt(3));
    environment.push_back(std::string("HUVA_SHIM_RUN=") + changes[0].command);
    cases.push_back({"input appended between the passes of a measuring form", dotLines(10),
                     {"/u", "/t"}, environment, {},
                     upToGenerating(10) + text::quietChain(10 + 3) + CHANGED, true});
  }
  // Appended before the validation: the validator reads the new lines and
  // refuses them like any faulty line.
  cases.push_back(
      {"input appended before the validation",
       dotLines(2),
       {},
       {preload(HUVA_FAULT_SHIM), shimAt(0), std::string("HUVA_SHIM_RUN=") + changes[0].command,
        "HUVA_TEST_BAD=" + BAD_LINES},
       {},
       text::testing("HUVA.HUV") + text::labels(2) + OUT_OF_RANGE + text::label(3) + INVALID +
           text::label(4) + OUT_OF_RANGE + text::label(5) + text::REFUSED,
       true});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, Failure, ::testing::ValuesIn(failureCases()), nameOfCase);

}  // namespace
