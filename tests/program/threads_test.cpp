// The built program on models of many blocks: every thread count writes the
// bytes, the console and the status of one thread, for every form, for the
// shipped examples, and for files of random dots (the meshes among them,
// whose writer then runs on a thread of its own).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "launch.h"
#include "run_program.h"

namespace fs = std::filesystem;
using huva::testing::readFile;
using huva::testing::runHuvaIn;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

const char* const THREAD_COUNTS[] = {"2", "3", "8"};

struct Result {
  int status;
  std::string console;
  std::string scene;
};

// Runs huva on `input` (copied in as `inputName`) with `options`, writing
// `outputName`, with `--threads threads` first.
Result convert(const std::string& input, const std::string& inputName,
               const std::string& outputName, const std::vector<std::string>& options,
               const std::string& threads) {
  TempDir work;
  writeFile(work.path() / inputName, input);
  std::vector<std::string> args = {"--threads", threads, "/i", inputName, "/o", outputName};
  args.insert(args.end(), options.begin(), options.end());
  huva::testing::ProgramRun run = runHuvaIn(work.path(), args);
  const fs::path scene = work.path() / outputName;
  return {run.status, run.output, fs::exists(scene) ? readFile(scene) : std::string("(none)")};
}

void expectSameOnEveryThreadCount(const std::string& input, const std::string& inputName,
                                  const std::string& outputName,
                                  const std::vector<std::string>& options) {
  const Result one = convert(input, inputName, outputName, options, "1");
  ASSERT_EQ(0, one.status) << one.console;
  for (const char* threads : THREAD_COUNTS) {
    const Result many = convert(input, inputName, outputName, options, threads);
    EXPECT_EQ(one.status, many.status) << "--threads " << threads;
    EXPECT_EQ(one.console, many.console) << "--threads " << threads;
    EXPECT_TRUE(one.scene == many.scene)
        << "--threads " << threads << ": the scene differs (" << one.scene.size() << " against "
        << many.scene.size() << " bytes)";
  }
}

// Four strands of a helix whose radii change from dot to dot, so that
// cylinders and tapers alternate; some coordinates are beyond 10^19, whose
// texts are written by the walk itself, and some tiny.
std::string manyBlocks(int dots) {
  std::string text;
  std::mt19937_64 random(21);
  std::uniform_real_distribution<double> jitter(-1.0, 1.0);
  const double radii[] = {0.5, 0.5, 0.7, 0.8};
  for (int i = 0; i < dots; ++i) {
    if (i > 0 && i % (dots / 4) == 0) text += "\n";
    const double x = i % 997 == 0 ? 3e19 * jitter(random) : 10 * jitter(random);
    const double y = i % 1009 == 0 ? 1e-12 * jitter(random) : i * 0.01;
    const double z = 5 * jitter(random);
    char line[128];
    std::snprintf(line, sizeof line, "%.17g %.17g %.17g %g\n", x, y, z, radii[i % 4]);
    text += line;
  }
  return text;
}

struct FormCase {
  const char* outputName;
  std::vector<std::string> options;
};

// 20,000 dots: about 14 MB of legacy scene, some hundred blocks.
TEST(Threads, EveryFormOfAModelOfManyBlocks) {
  const std::string dots = manyBlocks(20000);
  const FormCase forms[] = {
      {"scene.pov", {}},
      {"scene.pov", {"/b", "/f5", "/c1"}},
      {"scene.pov", {"/m", "/s", "/sc", "/3"}},
      {"scene.pov", {"/t", "/d", "/10"}},
      {"scene.pov", {"/u"}},
      {"scene.pov", {"/u", "/e", "/j", "/0"}},
      {"scene.pov", {"/w", "/b"}},
      {"scene.pov", {"/v"}},
      {"scene.pov", {"/x", "/c"}},
      {"model.glb", {"/r", "6"}},
      {"model.ply", {"/r", "5"}},
      {"model.stl", {"/r", "3"}},
      {"model.glb", {"/c", "/p", "/r", "4"}},
      {"model.ply", {"/m", "/e", "/r", "4"}},
      {"model.ply", {"/e", "/r", "7"}},
      {"model.stl", {"/t", "/c1"}},
      {"model.html", {"/r", "3"}},
  };
  for (const FormCase& form : forms) {
    SCOPED_TRACE(std::string(form.outputName) + (form.options.empty() ? "" : " " + form.options[0]));
    expectSameOnEveryThreadCount(dots, "dots.huv", form.outputName, form.options);
  }
}

#ifndef HUVA_SANITIZED  // the sanitizers' runtimes start threads of their own
// Where the system gives fewer threads than --threads asks for (a process or
// user limit, a container's pids limit), the run goes on with the threads it
// got, down to none: the same bytes, console and status as one thread.
TEST(Threads, FewerThreadsThanAskedForWriteTheSameBytes) {
  const std::string dots = manyBlocks(6000);
  const FormCase forms[] = {
      {"scene.pov", {}}, {"scene.pov", {"/u"}}, {"model.glb", {"/r", "6"}},
      {"model.ply", {"/m", "/r", "4"}}, {"model.html", {"/r", "3"}},
      {"model.ply", {"/r", "5"}},       {"model.stl", {"/r", "9"}},
  };
  for (const FormCase& form : forms) {
    const Result one = convert(dots, "dots.huv", form.outputName, form.options, "1");
    ASSERT_EQ(0, one.status) << one.console;
    for (const char* started : {"0", "1", "2", "3", "5"}) {
      SCOPED_TRACE(std::string(form.outputName) + " " +
                   (form.options.empty() ? "" : form.options[0]) + ", threads started: " + started);
      TempDir work;
      writeFile(work.path() / "dots.huv", dots);
      huva::testing::Launch launch;
      launch.args = {"--threads", "8", "/i", "dots.huv", "/o", form.outputName};
      launch.args.insert(launch.args.end(), form.options.begin(), form.options.end());
      launch.environment = {std::string("LD_PRELOAD=") + HUVA_FAULT_SHIM,
                            std::string("HUVA_SHIM_THREADS=") + started};
      const huva::testing::Ended run = huva::testing::launchIn(work.path(), launch);
      EXPECT_EQ(one.status, run.status) << run.error;
      EXPECT_EQ(one.console, run.output);
      EXPECT_TRUE(one.scene == readFile(work.path() / form.outputName)) << "the scene differs";
    }
  }
}
#endif

TEST(Threads, TheExamples) {
  for (const auto& entry : fs::directory_iterator(HUVA_EXAMPLES_DIR)) {
    const std::string name = entry.path().filename().string();
    const std::string ending = entry.path().extension().string();
    if (ending != ".huv" && ending != ".pdb" && ending != ".swc") continue;
    SCOPED_TRACE(name);
    const std::string input = readFile(entry.path());
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"/u"}, {"/w", "/e"}, {"/v"}, {"/x"}}) {
      expectSameOnEveryThreadCount(input, name, "scene.pov", options);
    }
    expectSameOnEveryThreadCount(input, name, "model.glb", {});
  }
}

// Random dot files, blank lines and comments among them, in every text form.
TEST(Threads, RandomDotFiles) {
  std::mt19937_64 random(2026);
  std::uniform_int_distribution<int> kind(0, 19);
  std::uniform_real_distribution<double> coordinate(-1e3, 1e3);
  std::uniform_real_distribution<double> radius(0.0, 3.0);
  for (int file = 0; file < 4; ++file) {
    std::string text;
    const int lines = 2000 + file * 3000;
    for (int i = 0; i < lines; ++i) {
      const int k = kind(random);
      if (k == 0) {
        text += "\n";
      } else if (k == 1) {
        text += "; a comment\n";
      } else {
        char line[160];
        std::snprintf(line, sizeof line, "%.*f %.17g %g %.3f\n", k % 8, coordinate(random),
                      coordinate(random) / (k * 1000.0), coordinate(random), radius(random));
        text += line;
      }
    }
    SCOPED_TRACE("file " + std::to_string(file));
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"/u", "/sc"}, {"/v", "/2"}, {"/x", "/m"}}) {
      expectSameOnEveryThreadCount(text, "dots.huv", "scene.pov", options);
    }
    // The meshes, whose writer has a thread of its own, their zones made on
    // workers and (.ply, .stl) their strands counted on lanes: sharp bends
    // pinch and fold here.
    expectSameOnEveryThreadCount(text, "dots.huv", "model.ply", {"/r", "5"});
    expectSameOnEveryThreadCount(text, "dots.huv", "model.glb", {"/m", "/r", "3"});
    expectSameOnEveryThreadCount(text, "dots.huv", "model.stl", {"/r", "7"});
    expectSameOnEveryThreadCount(text, "dots.huv", "model.glb", {"/r", "40"});
  }
}

}  // namespace
