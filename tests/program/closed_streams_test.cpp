// The built program started with standard input and output closed: the
// files it opens must not take their places, or the console text would be
// written into the scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"
#include "subprocess.h"

namespace fs = std::filesystem;
using huva::testing::readFile;
using huva::testing::runHuvaIn;
using huva::testing::Spawned;
using huva::testing::spawnAndWait;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

// Runs huva in `workDir` with the standard streams in `closed` closed;
// returns the exit status.
int runWithClosedStreams(const fs::path& workDir, const std::vector<int>& closed) {
  const Spawned ended =
      spawnAndWait({.program = HUVA_BINARY, .workDir = workDir, .closed = closed});
  return ended.started ? ended.status : -1;
}

// Enough dots that the console text outgrows its buffer during the run.
std::string manyDots() {
  std::string dots;
  for (int i = 0; i < 5000; ++i) dots += std::to_string(i) + " 0 0 1\n";
  return dots;
}

TEST(ClosedStreams, TheSceneHoldsOnlySceneText) {
  const std::string dots = manyDots();
  TempDir expected;
  writeFile(expected.path() / "HUVA.HUV", dots);
  ASSERT_EQ(0, runHuvaIn(expected.path(), {}).status);

  for (const std::vector<int>& closed :
       {std::vector<int>{1}, std::vector<int>{0, 1}, std::vector<int>{0, 1, 2}}) {
    TempDir work;
    writeFile(work.path() / "HUVA.HUV", dots);
    EXPECT_EQ(0, runWithClosedStreams(work.path(), closed));
    // Compared as a whole: a line-by-line difference of scenes this long
    // would take gtest very long to show.
    EXPECT_TRUE(readFile(expected.path() / "HUVA.POV") == readFile(work.path() / "HUVA.POV"))
        << "the scene differs with " << closed.size() << " standard streams closed";
    EXPECT_EQ(dots, readFile(work.path() / "HUVA.HUV"));
  }
}

}  // namespace
