// Renders HUVA's output with the real POV-Ray 3.7. The /u form must parse
// and render without a single parse warning, in every mode; and its picture
// must equal the picture of the legacy form (made readable by a mechanical
// comma rewrite), which shows that both describe the same solid. POV-Ray is
// part of what these tests check: when it is missing they fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "picture.h"
#include "povray_run.h"
#include "render_scene.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace huva::testing {
namespace {

constexpr int CHECK_WIDTH = 160, CHECK_HEIGHT = 120;
constexpr int COMPARE_WIDTH = 240, COMPARE_HEIGHT = 180;
// A pixel differs when a channel is off by more than this many levels, and
// at most this share of the pixels may differ.
constexpr int LEVEL_TOLERANCE = 8;
constexpr double DIFFERING_SHARE = 0.001;

const char* const VERSION_37 = "#version 3.7;\n";
const char* const VERSION_20 = "#version 2.0;\n";

fs::path dotFilePath(const std::string& name) {
  if (name.rfind("examples/", 0) == 0) return fs::path(HUVA_EXAMPLES_DIR) / name.substr(9);
  return fs::path(HUVA_RENDER_DOTS_DIR) / name;
}

// Converts `dotFile` with `options` into `model` in `dir`.
void convert(const fs::path& dir, const std::string& dotFile, std::vector<std::string> options,
             const std::string& model) {
  fs::copy_file(dotFilePath(dotFile), dir / "model.huv", fs::copy_options::overwrite_existing);
  options.insert(options.end(), {"/i", "model.huv", "/o", model, "/^"});
  ProgramRun run = runHuvaIn(dir, options);
  ASSERT_EQ(0, run.status) << run.output;
}

void expectPovrayRan(const PovrayRun& run) {
  ASSERT_TRUE(run.started) << "povray could not be run; install it (apt-get install povray)";
  ASSERT_EQ(0, run.status) << run.output;
}

std::string caseName(const std::string& name) {
  std::string shown = name;
  std::replace_if(
      shown.begin(), shown.end(),
      [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return shown;
}

struct RenderCase {
  std::string name;
  std::string dotFile;  // under tests/render/dots, or examples/<name>
  std::vector<std::string> options;
};

class RendersCleanly : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RendersCleanly, WithoutParseWarningsOrErrors) {
  const RenderCase& k = GetParam();
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(convert(dir.path(), k.dotFile, k.options, "model.inc"));
  // Under /d the including scene declares the texture and the transforms.
  const bool declares = std::find(k.options.begin(), k.options.end(), "/d") != k.options.end();
  writeFile(dir.path() / "scene.pov",
            sceneAround(dotFileBox(readFile(dotFilePath(k.dotFile))), VERSION_37,
                        declares ? SCENE_DECLARATIONS : "", "model.inc"));
  PovrayRun run = renderPpm(dir.path(), "scene.pov", "picture.ppm", CHECK_WIDTH, CHECK_HEIGHT);
  ASSERT_NO_FATAL_FAILURE(expectPovrayRan(run));
  EXPECT_EQ("", parseComplaints(run.output));
  std::optional<Picture> picture = decodePpm(readFile(dir.path() / "picture.ppm"));
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(CHECK_WIDTH, picture->width);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, RendersCleanly,
    ::testing::Values(
        RenderCase{"helix", "examples/helix.huv", {"/u"}},
        RenderCase{"knot_closed", "examples/knot.huv", {"/u", "/c"}},
        RenderCase{"tree_apart", "examples/tree.huv", {"/u", "/m"}},
        RenderCase{"bridged", "modes.huv", {"/u"}}, RenderCase{"apart", "modes.huv", {"/u", "/m"}},
        RenderCase{"closed", "modes.huv", {"/u", "/c"}},
        RenderCase{"spheres_only", "modes.huv", {"/u", "/p"}},
        RenderCase{"spheres_only_apart", "modes.huv", {"/u", "/p", "/m", "/sc"}},
        RenderCase{"spheres_only_lone", "bridges.huv", {"/u", "/p", "/m", "/b"}},
        RenderCase{"connectors_only", "modes.huv", {"/u", "/t"}},
        RenderCase{"connectors_only_apart", "modes.huv", {"/u", "/t", "/m"}},
        RenderCase{"cylinders_only", "modes.huv", {"/u", "/c1"}},
        RenderCase{"transform_lines", "modes.huv", {"/u", "/sc"}},
        RenderCase{"no_declarations", "modes.huv", {"/u", "/d", "/sc"}},
        RenderCase{"precision_0", "modes.huv", {"/u", "/0"}},
        RenderCase{"precision_10", "modes.huv", {"/u", "/10"}},
        RenderCase{"precision_0_short_segments", "short_segments.huv", {"/u", "/0"}},
        RenderCase{"summary_plain_spheres", "modes.huv", {"/u", "/b", "/s", "/f", "10"}},
        RenderCase{"lone_strand_tail", "bridges.huv", {"/u", "/t", "/m", "/b"}},
        RenderCase{"strand_colours", "modes.huv", {"/u", "/e"}},
        RenderCase{"strand_colours_transform_lines", "bridges.huv", {"/u", "/e", "/sc", "/m"}},
        RenderCase{"merged", "modes.huv", {"/u", "/j", "/m"}},
        RenderCase{"merged_spheres_only", "bridges.huv", {"/u", "/j", "/p", "/sc"}}),
    [](const auto& info) { return caseName(info.param.name); });

// How many pixels differ from the top left one, which shows the background.
std::size_t pixelsUnlikeTheCorner(const Picture& picture) {
  Picture corner = picture;
  for (std::size_t i = 0; i < corner.rgb.size(); ++i) corner.rgb[i] = picture.rgb[i % 3];
  return countDifferingPixels(picture, corner, LEVEL_TOLERANCE);
}

struct CompareCase {
  std::string name;
  std::string dotFile;
  std::vector<std::string> options;  // for both forms; /u is added for one
  bool visibleTransforms = false;    // give the transform variables real values
};

// The pixel counts of one comparison of the two forms' pictures.
struct Comparison {
  std::size_t pixels = 0;
  std::size_t differing = 0;  // off by more than the tolerance
  std::size_t visible = 0;    // unlike the background corner in the /u picture
};

// Renders the /u form (after `alter`) and the legacy form of one case from
// the same scene and counts the differing pixels.
void compareForms(const CompareCase& k, std::string (*alter)(std::string), Comparison& result) {
  TempDir dir;
  std::vector<std::string> current = k.options;
  current.push_back("/u");
  ASSERT_NO_FATAL_FAILURE(convert(dir.path(), k.dotFile, current, "current.inc"));
  ASSERT_NO_FATAL_FAILURE(convert(dir.path(), k.dotFile, k.options, "raw-legacy.inc"));
  std::string legacy = withCommas(readFile(dir.path() / "raw-legacy.inc"));
  std::string modern = alter(readFile(dir.path() / "current.inc"));
  if (k.visibleTransforms) {
    legacy = withVisibleTransforms(legacy);
    modern = withVisibleTransforms(modern);
  }
  writeFile(dir.path() / "legacy.inc", legacy);
  writeFile(dir.path() / "current.inc", modern);

  const Box box = dotFileBox(readFile(dotFilePath(k.dotFile)));
  writeFile(dir.path() / "current.pov", sceneAround(box, VERSION_37, "", "current.inc"));
  writeFile(dir.path() / "legacy.pov", sceneAround(box, VERSION_20, "", "legacy.inc"));
  PovrayRun currentRun =
      renderPpm(dir.path(), "current.pov", "current.ppm", COMPARE_WIDTH, COMPARE_HEIGHT);
  ASSERT_NO_FATAL_FAILURE(expectPovrayRan(currentRun));
  EXPECT_EQ("", parseComplaints(currentRun.output));
  PovrayRun legacyRun =
      renderPpm(dir.path(), "legacy.pov", "legacy.ppm", COMPARE_WIDTH, COMPARE_HEIGHT);
  ASSERT_NO_FATAL_FAILURE(expectPovrayRan(legacyRun));

  std::optional<Picture> a = decodePpm(readFile(dir.path() / "current.ppm"));
  std::optional<Picture> b = decodePpm(readFile(dir.path() / "legacy.ppm"));
  ASSERT_TRUE(a && b);
  ASSERT_EQ(a->rgb.size(), b->rgb.size());
  result.pixels = static_cast<std::size_t>(a->width) * a->height;
  result.differing = countDifferingPixels(*a, *b, LEVEL_TOLERANCE);
  result.visible = pixelsUnlikeTheCorner(*a);
  std::printf("%s: %zu of %zu pixels differ; the model covers %zu\n", k.name.c_str(),
              result.differing, result.pixels, result.visible);
}

std::string unchanged(std::string text) { return text; }

void PrintTo(const CompareCase& k, std::ostream* out) { *out << k.name; }
void PrintTo(const RenderCase& k, std::ostream* out) { *out << k.name; }

class MatchesLegacyPicture : public ::testing::TestWithParam<CompareCase> {};

TEST_P(MatchesLegacyPicture, PixelByPixel) {
  Comparison c;
  ASSERT_NO_FATAL_FAILURE(compareForms(GetParam(), unchanged, c));
  // An empty view would match any model: the model must fill part of it.
  EXPECT_GT(static_cast<double>(c.visible), 0.02 * static_cast<double>(c.pixels));
  EXPECT_LE(static_cast<double>(c.differing), DIFFERING_SHARE * static_cast<double>(c.pixels))
      << c.differing << " of " << c.pixels << " pixels differ";
}

INSTANTIATE_TEST_SUITE_P(
    Solids, MatchesLegacyPicture,
    ::testing::Values(CompareCase{"taper_big_first", "taper_big_first.huv", {}},
                      CompareCase{"taper_big_last", "taper_big_last.huv", {}},
                      CompareCase{"vertical", "vertical.huv", {}},
                      CompareCase{"axis_aligned", "axis_aligned.huv", {}},
                      CompareCase{"bridges", "bridges.huv", {}},
                      CompareCase{"every_direction", "directions.huv", {"/m"}},
                      CompareCase{"every_direction_cylinders", "directions.huv", {"/m", "/c1"}},
                      CompareCase{"helix", "examples/helix.huv", {}},
                      CompareCase{"knot_closed", "examples/knot.huv", {"/c"}},
                      CompareCase{"tree_apart", "examples/tree.huv", {"/m"}},
                      CompareCase{"spheres_only", "modes.huv", {"/p", "/sc"}, true},
                      CompareCase{"spheres_only_lone", "bridges.huv", {"/p", "/m", "/sc"}, true},
                      CompareCase{"connectors_only", "taper_big_last.huv", {"/t", "/sc"}, true},
                      CompareCase{"cylinders_only", "taper_big_first.huv", {"/c1"}},
                      // The texture on the outer object only, without /sc.
                      CompareCase{"spheres_only_plain", "modes.huv", {"/p", "/m"}},
                      CompareCase{"connectors_only_plain", "bridges.huv", {"/t"}},
                      CompareCase{"transform_lines", "bridges.huv", {"/sc", "/s"}, true}),
    [](const auto& info) { return caseName(info.param.name); });

// The first cone of a /u file made 2% longer at its apex end.
std::string firstConeTooLong(std::string text) {
  const std::size_t at = text.find("cone {\n");
  if (at == std::string::npos) return text;
  const std::size_t line = at + 7, end = text.find('\n', line);
  double b[3], rb, a[3], ra;
  if (std::sscanf(text.c_str() + line, " <%lf, %lf, %lf>, %lf, <%lf, %lf, %lf>, %lf", &b[0], &b[1],
                  &b[2], &rb, &a[0], &a[1], &a[2], &ra) != 8) {
    return text;
  }
  char longer[400];
  std::snprintf(longer, sizeof longer, "         <%f, %f, %f>, %f, <%f, %f, %f>, %f", b[0], b[1],
                b[2], rb, b[0] + 1.02 * (a[0] - b[0]), b[1] + 1.02 * (a[1] - b[1]),
                b[2] + 1.02 * (a[2] - b[2]), ra);
  return text.replace(line, end - line, longer);
}

// The comparison is sharp enough to see a small fault in one connector.
TEST(MatchesLegacyPictureControl, NoticesOneConeTooLong) {
  Comparison c;
  ASSERT_NO_FATAL_FAILURE(compareForms(CompareCase{"one_cone_too_long", "taper_big_first.huv", {}},
                                       firstConeTooLong, c));
  EXPECT_GT(c.differing, 0u);
}

// The version set inside the /u file does not leak into the including scene.
TEST(RenderVersion, IncludingSceneKeepsItsVersion) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(convert(dir.path(), "modes.huv", {"/u"}, "model.inc"));
  std::string scene = sceneAround(dotFileBox(readFile(dotFilePath("modes.huv"))), "#version 3.6;\n",
                                  "", "model.inc");
  scene += "#if (version != 3.6)\n  #error \"the include changed the scene's version\"\n#end\n";
  writeFile(dir.path() / "scene.pov", scene);
  PovrayRun run = renderPpm(dir.path(), "scene.pov", "picture.ppm", 32, 24);
  ASSERT_NO_FATAL_FAILURE(expectPovrayRan(run));
  EXPECT_EQ(std::string::npos, run.output.find("Parse Error")) << run.output;
}

// The scene of the README renders the three examples as the README says.
TEST(RenderExamples, ReadmeSceneRenders) {
  TempDir dir;
  struct Model {
    const char* dotFile;
    std::vector<std::string> options;
    const char* include;
  };
  const Model models[] = {
      {"examples/helix.huv", {"/n", "Helix", "/u"}, "helix.inc"},
      {"examples/knot.huv", {"/n", "Knot", "/c", "/u"}, "knot.inc"},
      {"examples/tree.huv", {"/n", "Tree", "/m", "/u"}, "tree.inc"},
  };
  for (const Model& m : models) {
    ASSERT_NO_FATAL_FAILURE(convert(dir.path(), m.dotFile, m.options, m.include));
  }
  fs::copy_file(fs::path(HUVA_EXAMPLES_DIR) / "render.pov", dir.path() / "render.pov");
  PovrayRun run = renderPpm(dir.path(), "render.pov", "render.ppm", CHECK_WIDTH, 90);
  ASSERT_NO_FATAL_FAILURE(expectPovrayRan(run));
  EXPECT_EQ("", parseComplaints(run.output));
}

}  // namespace
}  // namespace huva::testing
