// --scale and --min-radius, run by the built program: a scaled model must be
// the very model of a file whose numbers were scaled by hand, in every form
// and from every kind of input.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace fs = std::filesystem;
using huva::testing::ProgramRun;
using huva::testing::readFile;
using huva::testing::runHuvaIn;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

// The output `name` of a run on `input` with `options`.
std::string modelOf(const fs::path& dir, const std::string& input, const std::string& name,
                    std::vector<std::string> options) {
  options.insert(options.end(), {"/i", input, "/o", name, "/^"});
  ProgramRun run = runHuvaIn(dir, options);
  EXPECT_EQ(0, run.status) << input << " " << name << "\n" << run.output;
  std::string model = readFile(dir / name);
  fs::remove(dir / name);
  return model;
}

std::string shortest(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

// Dots of two strands with tapers, equal radii and a dot too thin to see;
// each number written as the shortest text that reads back as itself, so the
// file written with doubled numbers holds exactly twice each value.
// With `oneStrand`, the file ends before the blank line.
std::string dotFile(double factor, double thinRadius, bool oneStrand = false) {
  const double dots[][4] = {{0, 0, 0, 1}, {3, 0.5, 0, 0.5}, {4.25, 2, 1, 0.5}, {6, 2, -1, 0.01},
                            {},           {-3, 4, 7.5, 2},  {-1, 4, 9, 0.75}};
  std::string text = "; sized dots\n";
  for (const auto& dot : dots) {
    if (dot[3] == 0) {
      if (oneStrand) break;
      text += "\n";
      continue;
    }
    double radius = dot[3] == 0.01 ? thinRadius : dot[3] * factor;
    text += shortest(dot[0] * factor) + " " + shortest(dot[1] * factor) + " " +
            shortest(dot[2] * factor) + " " + shortest(radius) + "\n";
  }
  return text;
}

TEST(SizesTest, ScaledModelIsTheModelOfScaledNumbersInEveryForm) {
  TempDir dir;
  writeFile(dir.path() / "dots.huv", dotFile(1, 0.01));
  // Scaled by 2, the thin dot (0.02) raised to 0.25.
  writeFile(dir.path() / "doubled.huv", dotFile(2, 0.25));
  struct Form {
    const char* output;
    std::vector<std::string> options;
  } forms[] = {{"x.pov", {"/b"}},       {"x.pov", {"/u", "/e"}}, {"x.pov", {"/w"}},
               {"x.viv", {"/v", "/m"}}, {"x.pi", {"/x"}},        {"x.glb", {}},
               {"x.ply", {"/e"}},       {"x.stl", {"/r", "8"}}};
  for (const Form& form : forms) {
    SCOPED_TRACE(form.output + (form.options.empty() ? std::string() : " " + form.options[0]));
    std::vector<std::string> sized = form.options;
    sized.insert(sized.end(), {"--scale", "2", "--min-radius=0.25"});
    const std::string expected = modelOf(dir.path(), "doubled.huv", form.output, form.options);
    EXPECT_EQ(expected, modelOf(dir.path(), "dots.huv", form.output, sized));
    // Unchosen sizes, and a scale of 1, leave every byte as it was.
    const std::string plain = modelOf(dir.path(), "dots.huv", form.output, form.options);
    sized = form.options;
    sized.insert(sized.end(), {"--scale=1"});
    EXPECT_EQ(plain, modelOf(dir.path(), "dots.huv", form.output, sized));
    EXPECT_NE(plain, expected);
  }
}

// A closed loop of one strand: a mesh's skin closes it from the last dot,
// which must be sized like every other.
TEST(SizesTest, AClosedLoopIsSizedToItsLastDot) {
  TempDir dir;
  writeFile(dir.path() / "loop.huv", dotFile(1, 0.01, true));
  writeFile(dir.path() / "doubled.huv", dotFile(2, 0.25, true));
  for (const char* output : {"x.glb", "x.ply", "x.stl", "x.pov"}) {
    SCOPED_TRACE(output);
    const std::string expected = modelOf(dir.path(), "doubled.huv", output, {"/c"});
    EXPECT_EQ(expected, modelOf(dir.path(), "loop.huv", output,
                                {"/c", "--scale", "2", "--min-radius=0.25"}));
  }
}

// A converted input is sized after its reading, as its dot-file text would
// be: a tree read at twice its size and one scaled by 2 are the same model.
TEST(SizesTest, ConvertedInputsAreSizedToo) {
  TempDir dir;
  writeFile(dir.path() / "cell.swc",
            "1 1 0 0 0 5 -1\n2 3 10 0 0 2 1\n3 3 20 1 0 0.15 2\n4 2 -10 0 2 1 1\n");
  writeFile(dir.path() / "twice.swc",
            "1 1 0 0 0 10 -1\n2 3 20 0 0 4 1\n3 3 40 2 0 0.3 2\n4 2 -20 0 4 2 1\n");
  const std::string plain = modelOf(dir.path(), "cell.swc", "cell.pov", {"/u"});
  const std::string scaled =
      modelOf(dir.path(), "cell.swc", "cell.pov", {"/u", "--scale", "2", "--min-radius", "1"});
  EXPECT_NE(plain, scaled);
  EXPECT_EQ(modelOf(dir.path(), "twice.swc", "cell.pov", {"/u", "--min-radius", "1"}), scaled);
  // Angstrom to nanometres.
  writeFile(dir.path() / "ca.pdb",
            "ATOM      1  CA  ALA A   1      10.000  20.000  30.000\n"
            "ATOM      2  CA  GLY A   2      13.800  20.000  30.000\n");
  writeFile(dir.path() / "ca.huv", "1 2 3 0.2\n1.38 2 3 0.2\n");
  // A .ply, whose bytes do not name the strands (a .glb names a protein's by its chain).
  EXPECT_EQ(modelOf(dir.path(), "ca.huv", "ca.ply", {"/m"}),
            modelOf(dir.path(), "ca.pdb", "ca.ply", {"/a", "2", "--scale", "0.1"}));
}

// A number the sizes carry beyond what a dot file takes fails the
// validation as a number of the file would; nothing is written.
TEST(SizesTest, NumbersSizedOutOfRangeAreRefused) {
  TempDir dir;
  writeFile(dir.path() / "big.huv", "1e100 0 0 1\n0 0 0 1e-200\n");
  for (std::vector<std::string> sizes :
       {std::vector<std::string>{"--scale", "1e60"}, {"--min-radius", "1e150"}}) {
    sizes.insert(sizes.end(), {"/i", "big.huv", "/o", "big.pov"});
    ProgramRun run = runHuvaIn(dir.path(), sizes);
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos, run.output.find("Value out of range on this line")) << run.output;
    EXPECT_FALSE(fs::exists(dir.path() / "big.pov"));
  }
  ProgramRun run = runHuvaIn(dir.path(), {"/i", "big.huv", "/o", "big.pov", "--scale", "1e40"});
  EXPECT_EQ(0, run.status) << run.output;
}

}  // namespace
