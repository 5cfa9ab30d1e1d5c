// The /u form seen from outside: its console text and exit status are those
// of the default form, and the walk's first pass decides its outer union.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace {

using huva::testing::ProgramRun;
using huva::testing::readFile;
using huva::testing::runHuvaIn;
using huva::testing::TempDir;
using huva::testing::writeFile;

const char* const STRANDS =
    "; two strands and a lone dot\n"
    "0 0 0 1\n"
    "4 0 0 1\n"
    "4 4 0 0.5\n"
    "\n"
    "8 0 0 1\n"
    "8 0 4 1\n"
    "\n"
    "12 2 2 0.7\n";

std::vector<std::string> withArgs(std::vector<std::string> args, const std::string& more) {
  args.push_back(more);
  return args;
}

TEST(Povray37Program, ConsoleAndStatusAreThoseOfTheDefaultForm) {
  const std::vector<std::vector<std::string>> optionSets = {
      {}, {"/m"}, {"/c"}, {"/p", "/b"}, {"/t", "/sc"}, {"/c1", "/3"}, {"/^"}, {"/m", "/c"},
  };
  for (const std::vector<std::string>& options : optionSets) {
    TempDir dir;
    writeFile(dir.path() / "HUVA.HUV", STRANDS);
    ProgramRun legacy = runHuvaIn(dir.path(), options);
    ProgramRun current = runHuvaIn(dir.path(), withArgs(options, "/u"));
    EXPECT_EQ(legacy.status, current.status) << options.size();
    EXPECT_EQ(legacy.output, current.output) << options.size();
  }
}

// What the model's declaration opens with, for a dot file and options.
std::string declarationOf(const std::string& dots, const std::vector<std::string>& options) {
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", dots);
  ProgramRun run = runHuvaIn(dir.path(), withArgs(options, "/u"));
  EXPECT_EQ(0, run.status);
  std::string scene = readFile(dir.path() / "HUVA.POV");
  std::size_t start = scene.find("#declare YourThing =");
  if (start == std::string::npos) return "";
  return scene.substr(start, scene.find('\n', start) - start);
}

TEST(Povray37Program, OuterUnionOnlyAroundTwoStrandsThatHoldObjects) {
  struct Case {
    const char* dots;
    std::vector<std::string> options;
    const char* declaration;
  };
  const Case cases[] = {
      {STRANDS, {}, "#declare YourThing = union {"},
      {STRANDS, {"/m"}, "#declare YourThing = union {"},
      {"0 0 0 1\n4 0 0 1\n", {}, "#declare YourThing ="},
      // Blank lines after the last dot make no second strand.
      {"0 0 0 1\n4 0 0 1\n\n\n", {}, "#declare YourThing ="},
      // Connectors only: a first strand of one dot holds nothing, a later one
      // holds its bridge unless strands stand apart.
      {"0 0 0 1\n\n4 0 0 1\n8 0 0 1\n", {"/t"}, "#declare YourThing ="},
      {"0 0 0 1\n4 0 0 1\n\n8 0 0 1\n", {"/t"}, "#declare YourThing = union {"},
      {"0 0 0 1\n4 0 0 1\n\n8 0 0 1\n", {"/t", "/m"}, "#declare YourThing ="},
      {"0 0 0 1\n4 0 0 1\n\n8 0 0 1\n", {"/p", "/m"}, "#declare YourThing = union {"},
      // A strand whose only connector's ends print alike keeps nothing.
      {"0.1 0 0 1\n-0.1 0 0 1\n\n5 0 0 1\n8 0 0 1\n", {"/t", "/m", "/0"}, "#declare YourThing ="},
      {"0.1 0 0 1\n-0.1 0 0 1\n\n5 0 0 1\n8 0 0 1\n",
       {"/t", "/m", "/1"},
       "#declare YourThing = union {"},
      {"0 0 0 1\n4 0 0 1\n\n8 0 0 1\n", {"/j", "/m"}, "#declare YourThing = merge {"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(k.declaration, declarationOf(k.dots, k.options)) << k.dots;
  }
}

TEST(Povray37Program, FileEndsByGivingBackTheIncludingScenesVersion) {
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", STRANDS);
  ASSERT_EQ(0, runHuvaIn(dir.path(), {"/u", "/o", "model.inc"}).status);
  const std::string scene = readFile(dir.path() / "model.inc");
  const std::string ending = "\n#version HuvaSavedVersion;\n";
  ASSERT_GE(scene.size(), ending.size());
  EXPECT_EQ(ending, scene.substr(scene.size() - ending.size()));
  EXPECT_EQ(std::string::npos, scene.find("composite"));
  EXPECT_EQ(std::string::npos, scene.find("bounded_by"));
  EXPECT_EQ(std::string::npos, scene.find("quadric"));
}

// /w, /e and /j change the scene file only: the console and the status
// are those of /u.
TEST(Povray37Program, SceneColourAndMergeKeepTheConsoleOfTheForm) {
  const std::vector<std::vector<std::string>> optionSets = {
      {"/w"}, {"/e"}, {"/j"}, {"/w", "/e", "/j", "/m"}, {"/w", "/t", "/0"}, {"/w", "/^"},
  };
  for (const std::vector<std::string>& options : optionSets) {
    TempDir dir;
    writeFile(dir.path() / "HUVA.HUV", STRANDS);
    std::vector<std::string> plainOptions;
    for (const std::string& o : options) {
      if (o != "/w" && o != "/e" && o != "/j") plainOptions.push_back(o);
    }
    ProgramRun plain = runHuvaIn(dir.path(), withArgs(plainOptions, "/u"));
    ProgramRun current = runHuvaIn(dir.path(), withArgs(options, "/u"));
    EXPECT_EQ(plain.status, current.status) << options[0];
    EXPECT_EQ(plain.output, current.output) << options[0];
  }
}

// A dot file without a dot: the complete scene is the same empty file as /u.
TEST(Povray37Program, WithoutDotsTheSceneIsEmptyAsTheForm) {
  for (const char* dots : {"", "; only a comment\n\n"}) {
    TempDir dir;
    writeFile(dir.path() / "HUVA.HUV", dots);
    ProgramRun plain = runHuvaIn(dir.path(), {"/u", "/o", "plain.inc"});
    ProgramRun scene = runHuvaIn(dir.path(), {"/w", "/e", "/o", "scene.pov"});
    EXPECT_EQ(0, scene.status);
    EXPECT_EQ(plain.status, scene.status);
    EXPECT_EQ(readFile(dir.path() / "plain.inc"), readFile(dir.path() / "scene.pov"));
    EXPECT_EQ("", readFile(dir.path() / "scene.pov"));
  }
}

}  // namespace
