// The complete scene (/w) rendered by the real POV-Ray 3.7 exactly as it is
// written: it parses without a warning in every mode, its camera frames the
// whole model at any aspect, /e colours the strands apart, /j leaves no inner
// wall behind a transparent texture, and no connector across zero or group
// too small stops or warns POV-Ray.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "picture.h"
#include "povray_run.h"
#include "render_scene.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace huva::testing {
namespace {

constexpr int LEVEL_TOLERANCE = 8;

std::string safeName(const std::string& name) {
  std::string shown = name;
  std::replace_if(
      shown.begin(), shown.end(),
      [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return shown;
}

std::string dotFileText(const std::string& source) {
  if (source.rfind("examples/", 0) == 0) {
    return readFile(fs::path(HUVA_EXAMPLES_DIR) / source.substr(9));
  }
  if (source.rfind("dots/", 0) == 0)
    return readFile(fs::path(HUVA_RENDER_DOTS_DIR) / source.substr(5));
  return source;  // the dot file's own text
}

// Converts the dot file text `dots` with `options` into `output` in `dir`.
void convertText(const fs::path& dir, const std::string& dots, std::vector<std::string> options,
                 const std::string& output) {
  writeFile(dir / "model.huv", dots);
  options.insert(options.end(), {"/i", "model.huv", "/o", output, "/^"});
  ProgramRun run = runHuvaIn(dir, options);
  ASSERT_EQ(0, run.status) << run.output;
}

// Renders `scene` in `dir`, as a user would: nothing added to it.
void renderAsIs(const fs::path& dir, const std::string& scene, int width, int height,
                Picture& picture) {
  PovrayRun run = renderPpm(dir, scene, "picture.ppm", width, height);
  ASSERT_TRUE(run.started) << "povray could not be run; install it (apt-get install povray)";
  ASSERT_EQ(0, run.status) << run.output;
  ASSERT_EQ("", parseComplaints(run.output)) << scene;
  std::optional<Picture> decoded = decodePpm(readFile(dir / "picture.ppm"));
  ASSERT_TRUE(decoded.has_value());
  picture = *decoded;
}

struct SceneCase {
  std::string name;
  std::string dots;  // examples/<name>, dots/<name> or the text itself
  std::vector<std::string> options;
};

void PrintTo(const SceneCase& k, std::ostream* out) { *out << k.name; }

class CompleteScene : public ::testing::TestWithParam<SceneCase> {};

TEST_P(CompleteScene, RendersAsItIsWithoutWarnings) {
  const SceneCase& k = GetParam();
  TempDir dir;
  std::vector<std::string> options = k.options;
  options.push_back("/w");
  ASSERT_NO_FATAL_FAILURE(convertText(dir.path(), dotFileText(k.dots), options, "scene.pov"));
  Picture picture;
  ASSERT_NO_FATAL_FAILURE(renderAsIs(dir.path(), "scene.pov", 160, 120, picture));
  EXPECT_EQ(160, picture.width);
}

const char* const LONE_DOT_AND_PAIR = "0 0 0 1\n\n4 0 0 1\n4 3 0 1\n";

INSTANTIATE_TEST_SUITE_P(
    Modes, CompleteScene,
    ::testing::Values(
        SceneCase{"helix", "examples/helix.huv", {}},
        SceneCase{"knot_closed", "examples/knot.huv", {"/c"}},
        SceneCase{"tree_apart", "examples/tree.huv", {"/m"}},
        SceneCase{"tree_colours_merged", "examples/tree.huv", {"/m", "/e", "/j"}},
        SceneCase{"bridged", "dots/modes.huv", {}},
        SceneCase{"spheres_only", "dots/modes.huv", {"/p"}},
        SceneCase{"spheres_only_transform_lines", "dots/modes.huv", {"/p", "/sc", "/m"}},
        SceneCase{"connectors_only", "dots/modes.huv", {"/t"}},
        SceneCase{"connectors_only_apart_summary", "dots/bridges.huv", {"/t", "/m", "/b"}},
        SceneCase{"cylinders_only", "dots/modes.huv", {"/c1"}},
        SceneCase{"transform_lines", "dots/modes.huv", {"/sc"}},
        SceneCase{"no_declarations", "dots/modes.huv", {"/d"}},
        SceneCase{"no_declarations_all", "dots/modes.huv", {"/d", "/sc", "/e", "/j"}},
        SceneCase{"precision_0", "dots/modes.huv", {"/0"}},
        SceneCase{"precision_0_short_segments", "dots/short_segments.huv", {"/0"}},
        SceneCase{"precision_10", "dots/modes.huv", {"/10", "/e"}},
        SceneCase{"summary_plain_spheres", "dots/modes.huv", {"/b", "/s", "/f", "10"}},
        SceneCase{"colours_lone_objects", LONE_DOT_AND_PAIR, {"/e", "/m"}},
        SceneCase{"merge_lone_objects", LONE_DOT_AND_PAIR, {"/j", "/m", "/p"}},
        SceneCase{"single_dot", "1 2 3 0.5\n", {}},
        SceneCase{"no_object_left", "1 2 3 0.5\n", {"/t"}},
        SceneCase{"named", "dots/bridges.huv", {"/n", "Beads"}}),
    [](const auto& info) { return safeName(info.param.name); });

// Where the model shows in a picture: the pixels that differ from the same
// scene rendered without it.
struct Silhouette {
  int minX = 0, maxX = -1, minY = 0, maxY = -1;
  bool onBorder = false;
  double widthShare = 0, heightShare = 0;
};

Silhouette silhouetteOf(const Picture& withModel, const Picture& background) {
  Silhouette s;
  s.minX = withModel.width, s.minY = withModel.height;
  for (int y = 0; y < withModel.height; ++y) {
    for (int x = 0; x < withModel.width; ++x) {
      const std::size_t at = 3 * (static_cast<std::size_t>(y) * withModel.width + x);
      bool differs = false;
      for (int c = 0; c < 3; ++c) {
        differs |= std::abs(static_cast<unsigned char>(withModel.rgb[at + c]) -
                            static_cast<unsigned char>(background.rgb[at + c])) > LEVEL_TOLERANCE;
      }
      if (!differs) continue;
      s.minX = std::min(s.minX, x), s.maxX = std::max(s.maxX, x);
      s.minY = std::min(s.minY, y), s.maxY = std::max(s.maxY, y);
      s.onBorder |= x == 0 || y == 0 || x == withModel.width - 1 || y == withModel.height - 1;
    }
  }
  s.widthShare = static_cast<double>(s.maxX - s.minX + 1) / withModel.width;
  s.heightShare = static_cast<double>(s.maxY - s.minY + 1) / withModel.height;
  return s;
}

// Framed well: no model pixel on the border, and the model spans at least
// 60% of the width or of the height.
bool framedWell(const Silhouette& s) {
  return !s.onBorder && s.maxX >= s.minX && std::max(s.widthShare, s.heightShare) >= 0.6;
}

// The silhouette of a /w scene at width x height, after `alter` changed it.
void silhouetteOfScene(const std::string& dots, std::vector<std::string> options, int width,
                       int height, std::string (*alter)(std::string), Silhouette& s) {
  TempDir dir;
  options.push_back("/w");
  ASSERT_NO_FATAL_FAILURE(convertText(dir.path(), dots, options, "scene.pov"));
  std::string scene = alter(readFile(dir.path() / "scene.pov"));
  writeFile(dir.path() / "scene.pov", scene);
  const std::string placed = "\nobject { YourThing }\n";
  ASSERT_NE(std::string::npos, scene.find(placed));
  writeFile(dir.path() / "empty.pov", scene.replace(scene.find(placed), placed.size(), "\n"));
  Picture withModel, background;
  ASSERT_NO_FATAL_FAILURE(renderAsIs(dir.path(), "scene.pov", width, height, withModel));
  ASSERT_NO_FATAL_FAILURE(renderAsIs(dir.path(), "empty.pov", width, height, background));
  s = silhouetteOf(withModel, background);
  std::printf("%dx%d: model in x %d..%d, y %d..%d (%.0f%% by %.0f%%)%s\n", width, height, s.minX,
              s.maxX, s.minY, s.maxY, 100 * s.widthShare, 100 * s.heightShare,
              s.onBorder ? ", on the border" : "");
}

std::string unchanged(std::string scene) { return scene; }

std::string dotLine(double x, double y, double z, double r) {
  char line[120];
  std::snprintf(line, sizeof line, "%.3f %.3f %.3f %.3f\n", x, y, z, r);
  return line;
}

struct FramingCase {
  std::string name;
  std::string dots;
  std::vector<std::string> options;
};

void PrintTo(const FramingCase& k, std::ostream* out) { *out << k.name; }

std::vector<FramingCase> framingCases() {
  std::string flat, thin, far;
  for (int i = 0; i < 60; ++i) {
    const double a = 0.25 * i, r = 2 + 0.07 * i;
    flat += dotLine(r * std::cos(a), r * std::sin(a), 0, 0.4);
    thin += dotLine(0.7 * i, 0, 0, 0.3);
    far += dotLine(10000 + 2 * std::cos(a), 3 * std::sin(a), 0.05 * i, 0.35);
  }
  return {{"flat_in_xy", flat, {}},
          {"long_and_thin", thin, {}},
          {"single_dot", "3 -2 7 1.5\n", {}},
          {"far_from_the_origin", far, {}},
          {"helix_connectors_only", dotFileText("examples/helix.huv"), {"/t"}},
          {"knot_closed_cylinders", dotFileText("examples/knot.huv"), {"/c", "/c1"}},
          {"tree_apart", dotFileText("examples/tree.huv"), {"/m"}}};
}

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, WholeModelInViewAndLargeAtBothAspects) {
  for (const auto& [width, height] : {std::pair{320, 240}, std::pair{240, 320}}) {
    Silhouette s;
    ASSERT_NO_FATAL_FAILURE(
        silhouetteOfScene(GetParam().dots, GetParam().options, width, height, unchanged, s));
    EXPECT_FALSE(s.onBorder) << width << "x" << height;
    EXPECT_GE(std::max(s.widthShare, s.heightShare), 0.6) << width << "x" << height;
  }
}

INSTANTIATE_TEST_SUITE_P(Models, Framing, ::testing::ValuesIn(framingCases()),
                         [](const auto& info) { return safeName(info.param.name); });

// The camera stepped in or out: the same check sees the model cut by the
// border, or too small.
std::string cameraNearer(std::string scene) {
  const std::string step = " - <-0.5, -0.4, 1> * (";
  return scene.replace(scene.find(step), step.size(), " - <-0.5, -0.4, 1> * 0.6 * (");
}
std::string cameraFarther(std::string scene) {
  const std::string step = " - <-0.5, -0.4, 1> * (";
  return scene.replace(scene.find(step), step.size(), " - <-0.5, -0.4, 1> * 2 * (");
}

TEST(FramingControl, NoticesACameraTooNearOrTooFar) {
  const std::string dots = framingCases()[1].dots;
  Silhouette nearer, farther;
  ASSERT_NO_FATAL_FAILURE(silhouetteOfScene(dots, {}, 320, 240, cameraNearer, nearer));
  ASSERT_NO_FATAL_FAILURE(silhouetteOfScene(dots, {}, 320, 240, cameraFarther, farther));
  EXPECT_TRUE(nearer.onBorder);
  EXPECT_FALSE(framedWell(nearer));
  EXPECT_FALSE(farther.onBorder);
  EXPECT_FALSE(framedWell(farther));
}

// The mean colour of the model's pixels left and right of the middle.
struct SideColours {
  double left[3] = {0, 0, 0}, right[3] = {0, 0, 0};
};

void sideColours(const std::vector<std::string>& options, SideColours& colours) {
  // Two upright strands side by side: the first at x = -4, the second at 4.
  const std::string dots = "-4 0 0 1\n-4 8 0 1\n\n4 0 0 1\n4 8 0 1\n";
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(convertText(dir.path(), dots, options, "scene.pov"));
  std::string scene = readFile(dir.path() / "scene.pov");
  const std::string placed = "\nobject { YourThing }\n";
  writeFile(dir.path() / "empty.pov", scene.replace(scene.find(placed), placed.size(), "\n"));
  Picture withModel, background;
  ASSERT_NO_FATAL_FAILURE(renderAsIs(dir.path(), "scene.pov", 320, 240, withModel));
  ASSERT_NO_FATAL_FAILURE(renderAsIs(dir.path(), "empty.pov", 320, 240, background));
  double count[2] = {0, 0};
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::size_t at = 3 * (static_cast<std::size_t>(y) * 320 + x);
      int differs = 0;
      for (int c = 0; c < 3; ++c) {
        differs += std::abs(static_cast<unsigned char>(withModel.rgb[at + c]) -
                            static_cast<unsigned char>(background.rgb[at + c]));
      }
      if (differs <= 3 * LEVEL_TOLERANCE) continue;
      double* side = x < 160 ? colours.left : colours.right;
      count[x < 160 ? 0 : 1] += 1;
      for (int c = 0; c < 3; ++c) side[c] += static_cast<unsigned char>(withModel.rgb[at + c]);
    }
  }
  ASSERT_GT(count[0], 200);
  ASSERT_GT(count[1], 200);
  for (int c = 0; c < 3; ++c) colours.left[c] /= count[0], colours.right[c] /= count[1];
  std::printf("left <%.0f, %.0f, %.0f>, right <%.0f, %.0f, %.0f>\n", colours.left[0],
              colours.left[1], colours.left[2], colours.right[0], colours.right[1],
              colours.right[2]);
}

// The first strand warm (red above blue), the second cool (blue above red):
// orange and sky blue, the palette's first two colours.
bool warmThenCool(const SideColours& c) {
  return c.left[0] > c.left[2] + 40 && c.right[2] > c.right[0] + 40;
}

TEST(StrandColours, TwoStrandsRenderInTwoColours) {
  SideColours coloured, plain;
  ASSERT_NO_FATAL_FAILURE(sideColours({"/w", "/e", "/m"}, coloured));
  EXPECT_TRUE(warmThenCool(coloured));
  // Without /e both strands share the one texture: the check tells.
  ASSERT_NO_FATAL_FAILURE(sideColours({"/w", "/m"}, plain));
  EXPECT_FALSE(warmThenCool(plain));
}

// Seen straight through the joint of two spheres (and their connector), a
// clear texture without shading: every surface the ray crosses lets 70% of
// the white background through. A merge crosses two surfaces, as one
// sphere does; a union also crosses the inner walls.
double brightnessThroughTheMiddle(const std::string& dots,
                                  const std::vector<std::string>& options) {
  TempDir dir;
  convertText(dir.path(), dots, options, "model.inc");
  writeFile(
      dir.path() / "scene.pov",
      "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n"
      "camera { location <0, 0, -10> look_at <0, 0, 0> right x * image_width / image_height }\n"
      "light_source { <-20, 30, -30> color rgb 1 }\n"
      "background { color rgb 1 }\n"
      "#declare YourTexture = texture { pigment { color rgbt <1, 1, 1, 0.7> }"
      " finish { ambient 0 diffuse 0 } }\n"
      "#include \"model.inc\"\nobject { YourThing }\n");
  Picture picture;
  renderAsIs(dir.path(), "scene.pov", 81, 61, picture);
  if (picture.width != 81) return -1;
  const std::size_t at = 3 * (30 * 81 + 40);
  return (static_cast<unsigned char>(picture.rgb[at]) +
          static_cast<unsigned char>(picture.rgb[at + 1]) +
          static_cast<unsigned char>(picture.rgb[at + 2])) /
         3.0;
}

TEST(MergedGroups, ShowNoInnerSurfaceThroughATransparentTexture) {
  const std::string joint = "-0.5 0 0 1\n0.5 0 0 1\n";
  const double oneSphere = brightnessThroughTheMiddle("0 0 0 1\n", {"/u", "/d"});
  const double merged = brightnessThroughTheMiddle(joint, {"/u", "/d", "/j"});
  const double unioned = brightnessThroughTheMiddle(joint, {"/u", "/d"});
  std::printf("one sphere %.1f, merged joint %.1f, union joint %.1f\n", oneSphere, merged, unioned);
  ASSERT_GT(oneSphere, 0);
  EXPECT_NEAR(oneSphere, merged, LEVEL_TOLERANCE);
  // The check can fail: a union's inner walls darken the same pixel.
  EXPECT_LT(unioned, oneSphere - 4 * LEVEL_TOLERANCE);
}

// Connectors whose two ends straddle zero and print as the same point once
// "-0" counts as 0, at each precision; and with connectors only, where such
// a strand has nothing left. POV-Ray parses every one without a warning.
struct StraddleCase {
  std::string name;
  std::string dots;
  std::vector<std::string> options;
};

void PrintTo(const StraddleCase& k, std::ostream* out) { *out << k.name; }

class StraddlingZero : public ::testing::TestWithParam<StraddleCase> {};

TEST_P(StraddlingZero, ParsesWithoutAWarning) {
  const StraddleCase& k = GetParam();
  for (bool connectorsOnly : {false, true}) {
    TempDir dir;
    std::vector<std::string> options = k.options;
    options.push_back("/u");
    if (connectorsOnly) options.push_back("/t");
    ASSERT_NO_FATAL_FAILURE(convertText(dir.path(), k.dots, options, "model.inc"));
    writeFile(dir.path() / "scene.pov",
              sceneAround(dotFileBox(k.dots), "#version 3.7;\n", "", "model.inc"));
    Picture picture;
    ASSERT_NO_FATAL_FAILURE(renderAsIs(dir.path(), "scene.pov", 32, 24, picture))
        << (connectorsOnly ? "with /t" : "without /t");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, StraddlingZero,
    ::testing::Values(
        StraddleCase{"cylinder_precision_0", "0.1 0 0 1\n-0.1 0 0 1\n", {"/0"}},
        StraddleCase{"taper_precision_0", "0.3 0 0 1\n-0.3 0 0 0.9\n", {"/0"}},
        StraddleCase{"cylinder_precision_1", "0 0.04 0 1\n0 -0.04 0 1\n", {"/1"}},
        StraddleCase{"taper_precision_1", "0.1 0 0 1\n0.04 0 0 0.995\n", {"/1"}},
        StraddleCase{"cylinder_precision_3", "0.0004 0 -0.0003 1\n-0.0004 0 0.0003 1\n", {"/3"}},
        StraddleCase{"cylinder_precision_6", "0 0 0.0000004 1\n0 0 -0.0000004 1\n", {"/6"}},
        StraddleCase{"cylinder_precision_6_off_axis", "5 0.0000004 2 1\n5 -0.0000004 2 1\n", {}},
        StraddleCase{"closing_connection", "0.1 0 0 1\n4 0 0 1\n-0.1 0 0 1\n", {"/0", "/c"}},
        // Two strands: the second keeps a connector, the first has none left
        // under /t, so no outer union of a single strand.
        StraddleCase{"strands_apart", "0.1 0 0 1\n-0.1 0 0 1\n\n5 0 0 1\n8 0 0 1\n", {"/0", "/m"}},
        StraddleCase{"strands_bridged", "0.1 0 0 1\n-0.1 0 0 1\n\n-0.4 0 0 1\n", {"/0"}}),
    [](const auto& info) { return safeName(info.param.name); });

std::vector<std::string> words(const std::string& command) {
  std::vector<std::string> list;
  std::istringstream in(command);
  for (std::string word; in >> word;) list.push_back(word);
  return list;
}

// The README's first Quick start command, as it is written there: its
// conversion and its render succeed, and POV-Ray has nothing to complain of.
TEST(QuickStart, FirstCommandGivesASceneThatRenders) {
  const std::string readme = readFile(HUVA_README);
  const std::size_t block = readme.find("```sh\n", readme.find("## Quick start"));
  ASSERT_NE(std::string::npos, block);
  const std::size_t start = block + 6;
  const std::string command = readme.substr(start, readme.find('\n', start) - start);
  std::vector<std::string> conversion, render;
  for (std::size_t at = 0; at < command.size();) {
    std::size_t end = command.find(" && ", at);
    if (end == std::string::npos) end = command.size();
    const std::string part = command.substr(at, end - at);
    if (part.rfind("./build/huva ", 0) == 0) conversion = words(part);
    if (part.rfind("povray ", 0) == 0) render = words(part);
    at = end + 4;
  }
  ASSERT_FALSE(conversion.empty()) << command;
  ASSERT_FALSE(render.empty()) << command;

  TempDir dir;
  fs::create_directory(dir.path() / "examples");
  fs::copy_file(fs::path(HUVA_EXAMPLES_DIR) / "helix.huv", dir.path() / "examples/helix.huv");
  ProgramRun converted =
      runHuvaIn(dir.path(), std::vector<std::string>(conversion.begin() + 1, conversion.end()));
  ASSERT_EQ(0, converted.status) << converted.output;
  std::vector<std::string> args(render.begin() + 1, render.end());
  args.push_back("-D");  // no display window on a test machine
  PovrayRun run = runPovrayIn(dir.path(), args);
  ASSERT_TRUE(run.started) << "povray could not be run; install it (apt-get install povray)";
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_EQ("", parseComplaints(run.output));
  EXPECT_TRUE(fs::exists(dir.path() / "helix.png"));
}

}  // namespace
}  // namespace huva::testing
