// PDB, mmCIF and SWC inputs rendered with the real POV-Ray 3.7: the /u form
// of each must parse and render without a single warning, and the model
// must fill part of the picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "picture.h"
#include "povray_run.h"
#include "render_scene.h"
#include "run_program.h"
#include "subprocess.h"

namespace fs = std::filesystem;

namespace huva::testing {
namespace {

constexpr int WIDTH = 160, HEIGHT = 120;

// Hands back the command's output and sets `status` to its exit status, or to -1 if the shell did
// not start, so that a caller comparing with 0 sees a failure either way.
std::string commandOutput(const std::string& command, int& status) {
  const Spawned ended = runShell(command);
  status = ended.started ? ended.status : -1;
  return ended.output;
}

// The dots of a PDB file's C-alpha trace, by the program tests' awk script.
std::string pdbDots(const fs::path& pdb) {
  int status = -1;
  // The single quotes keep a path with spaces as one argument to awk.
  std::string dots =
      commandOutput("awk -f '" + std::string(HUVA_CALPHA_AWK) + "' '" + pdb.string() + "'", status);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot stand
  // in a function that returns a string.
  EXPECT_EQ(0, status);
  return dots;
}

// The samples of an SWC file as dots (their spheres make the box).
std::string swcDots(const fs::path& swc) {
  std::istringstream lines(readFile(swc));
  std::string line, dots;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string id, type, x, y, z, radius;
    // The fields are read as text, so the numbers reach the dots exactly as the file writes them;
    // id and type are dropped and whatever follows the radius is left unread. For example, "2 3
    // 1.5 0 4 0.7 1" gives the dot "1.5 0 4 0.7".
    fields >> id >> type >> x >> y >> z >> radius;
    dots += x + " " + y + " " + z + " " + radius + "\n";
  }
  return dots;
}

// One input with its options. The box is taken from dots made apart from huva, so the framing of
// the picture does not depend on the conversion under test.
struct ConvertedCase {
  std::string name;
  fs::path input;       // copied into the work folder under its own name
  std::string boxDots;  // dots whose spheres fill the model's box
  std::vector<std::string> options;
  bool asMmcif = false;  // give gemmi's mmCIF form of the PDB input instead
};
// GoogleTest finds this by argument-dependent lookup and shows a case by its name instead of
// dumping its bytes.
void PrintTo(const ConvertedCase& k, std::ostream* out) { *out << k.name; }

// Makes a case whose box comes from the PDB file itself, even when huva is given the mmCIF form.
// The awk script runs here, while the case is being built, not inside the test.
ConvertedCase protein(const std::string& name, const fs::path& pdb,
                      std::vector<std::string> options, bool asMmcif = false) {
  return {name, pdb, pdbDots(pdb), std::move(options), asMmcif};
}

class ConvertedRendersCleanly : public ::testing::TestWithParam<ConvertedCase> {};

TEST_P(ConvertedRendersCleanly, WithoutParseWarnings) {
  const ConvertedCase& k = GetParam();
  ASSERT_TRUE(fs::exists(k.input)) << k.input << " (apt-get install pymol-data?)";
  TempDir dir;
  std::string name = k.input.filename().string();
  fs::copy_file(k.input, dir.path() / name);
  if (k.asMmcif) {
    // Checked before gemmi is called, so a build without mmCIF input does not need gemmi for this
    // case.
    if (!HUVA_MMCIF) GTEST_SKIP() << "built without mmCIF input (-DHUVA_MMCIF=OFF)";
    int status = -1;
    commandOutput("cd '" + dir.path().string() + "' && gemmi convert " + name + " model.cif",
                  status);
    ASSERT_EQ(0, status) << "gemmi convert failed (apt-get install gemmi?)";
    name = "model.cif";
  }
  std::vector<std::string> options = k.options;
  // The case's own options come first, then the input and output names. `name` is "model.cif" by
  // now if the input went through gemmi.
  options.insert(options.end(), {"/i", name, "/o", "model.inc", "/^"});
  ProgramRun converted = runHuvaIn(dir.path(), options);
  ASSERT_EQ(0, converted.status) << converted.output;
  // The converted model is an include file, so a scene has to be put around it before POV-Ray can
  // render it.
  writeFile(dir.path() / "scene.pov",
            sceneAround(dotFileBox(k.boxDots), "#version 3.7;\n", "", "model.inc"));
  PovrayRun run = renderPpm(dir.path(), "scene.pov", "picture.ppm", WIDTH, HEIGHT);
  ASSERT_TRUE(run.started) << "povray could not be run; install it (apt-get install povray)";
  ASSERT_EQ(0, run.status) << run.output;
  // An exit status of 0 is not enough: POV-Ray also ends with 0 after mere warnings, so its output
  // is searched for them.
  EXPECT_EQ("", parseComplaints(run.output));
  std::optional<Picture> picture = decodePpm(readFile(dir.path() / "picture.ppm"));
  ASSERT_TRUE(picture.has_value());
  Picture corner = *picture;
  // Fills `corner` with the picture's first pixel: i % 3 repeats its red, green and blue over the
  // whole size. This stands for an empty picture of the background colour.
  for (std::size_t i = 0; i < corner.rgb.size(); ++i) corner.rgb[i] = picture->rgb[i % 3];
  // At 160 by 120 the limit is 19200 / 50 = 384, so more than 384 pixels must differ from the
  // first one. A model that is missing or out of view would render without warnings and be caught
  // only here.
  EXPECT_GT(countDifferingPixels(*picture, corner, 8), std::size_t{WIDTH * HEIGHT / 50});
}

const fs::path EXAMPLES = HUVA_EXAMPLES_DIR;
const fs::path PYMOL = "/usr/share/pymol";
const fs::path DOTS = HUVA_RENDER_DOTS_DIR;

// The last argument makes each case's name part of the test's name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Inputs, ConvertedRendersCleanly,
    ::testing::Values(
        protein("protease", EXAMPLES / "1hpv.pdb", {"/u"}),
        protein("protease_radius", EXAMPLES / "1hpv.pdb", {"/u", "/a", "0.8", "/s"}),
        protein("toxin", PYMOL / "data/demo/1tii.pdb", {"/u"}),
        protein("toxin_mmcif", PYMOL / "data/demo/1tii.pdb", {"/u", "/t"}, true),
        protein("interleukin", PYMOL / "data/demo/il2.pdb", {"/u", "/p"}),
        ConvertedCase{"neuron", EXAMPLES / "neuron.swc", swcDots(EXAMPLES / "neuron.swc"), {"/u"}},
        ConvertedCase{"neuron_cylinders",
                      EXAMPLES / "neuron.swc",
                      swcDots(EXAMPLES / "neuron.swc"),
                      {"/u", "/c1", "/sc"}},
        ConvertedCase{
            "zero_radii", DOTS / "zero_radii.swc", swcDots(DOTS / "zero_radii.swc"), {"/u"}},
        ConvertedCase{"contour_soma",
                      DOTS / "contour_soma.swc",
                      swcDots(DOTS / "contour_soma.swc"),
                      {"/u", "/e"}},
        protein("rna", PYMOL / "test/dat/names.pdb", {"/u"})),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace huva::testing
