// Blender imports HUVA's .glb, .ply and .stl meshes and renders their
// silhouettes with Cycles; POV-Ray 3.7 renders the /u form of the same dot
// file with the same orthographic view. The two silhouettes must agree, seen
// from the front and from above (a fault along the line of sight, such as a
// negated z, is invisible from one side only). The share of differing pixels
// is counted among the pixels that either picture covers.
//
// The mesh keeps the dot file's numbers in glTF's right-handed frame, while
// POV-Ray reads the same numbers in its left-handed one: with the camera
// placed by the same numbers, Blender's picture is POV-Ray's turned left for
// right, and is mirrored back before the comparison.
//
// Blender and POV-Ray are part of what these tests check: when either is
// missing they fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client_run.h"
#include "mesh_case.h"
#include "picture.h"
#include "povray_run.h"
#include "render_scene.h"
#include "run_program.h"
#include "silhouette.h"

namespace fs = std::filesystem;

namespace huva::testing {
namespace {

// At most this share of the covered pixels may differ: a mesh of 64
// segments follows the true surfaces to a small fraction of a pixel, the
// default of 24 to about half a pixel at these sizes.
constexpr double FINE_SHARE = 0.005;
constexpr double DEFAULT_SHARE = 0.025;
constexpr int FINE = 64;
// Both pictures must show at least this share of the pixels, or an empty
// view would pass.
constexpr double LEAST_COVERED = 0.02;

struct SilhouetteCase {
  std::string name;
  std::string dotFile;
  std::vector<std::string> options;  // shape the model, for both pictures
  std::string format;                // glb, ply or stl
  int fineness = FINE;               // 0: the default
  // POV-Ray's connectors closed by their end discs as the mesh's are. The
  // /u form leaves them open, as its spheres close the tube; without the
  // spheres (/t) a connector seen along its axis shows the difference.
  bool capped = false;
};

void PrintTo(const SilhouetteCase& k, std::ostream* out) { *out << k.name; }

struct Measured {
  Overlap side[2];
};

// Renders POV-Ray's silhouettes of `k`'s dot file and Blender's of the mesh
// of `meshDots` (the same file, or an altered copy) and compares them.
void measure(const SilhouetteCase& k, const fs::path& meshDots, Measured& result) {
  TempDir dir;
  const fs::path dots = dotFilePath(k.dotFile);
  const View view = viewAround(dotFileBox(readFile(dots)));

  std::vector<std::string> text = k.options;
  text.insert(text.end(), {"/u", "/d"});
  ASSERT_NO_FATAL_FAILURE(convert(dir.path(), dots, text, "model.inc"));
  if (k.capped) {
    const std::string open = "         open\n";
    std::string include = readFile(dir.path() / "model.inc");
    for (std::size_t at; (at = include.find(open)) != std::string::npos;)
      include.erase(at, open.size());
    writeFile(dir.path() / "model.inc", include);
  }
  std::vector<std::string> mesh = k.options;
  if (k.fineness != 0) mesh.insert(mesh.end(), {"/r", std::to_string(k.fineness)});
  const std::string meshName = "model." + k.format;
  ASSERT_NO_FATAL_FAILURE(convert(dir.path(), meshDots, mesh, meshName));

  auto number = [](double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return std::string(text);
  };
  ClientRun blender = runClientIn(
      dir.path(), HUVA_BLENDER,
      {"-b", "--factory-startup", "--python-exit-code", "1", "-P", HUVA_SILHOUETTE_SCRIPT, "--",
       meshName, "blender", number(view.centre[0]), number(view.centre[1]), number(view.centre[2]),
       number(view.width[0]), number(view.width[1]), number(view.distance)},
      true);
  ASSERT_TRUE(blender.started) << "blender could not be run; install it (apt-get install blender)";
  ASSERT_EQ(0, blender.status) << lastLines(blender.output, 30);

  for (Side side : {Side::FRONT, Side::TOP}) {
    const std::string name = sideName(side);
    writeFile(dir.path() / (name + ".pov"), silhouetteScene(view, side, "model.inc"));
    PovrayRun povray = renderPpm(dir.path(), name + ".pov", "povray-" + name + ".ppm",
                                 SILHOUETTE_WIDTH, SILHOUETTE_HEIGHT);
    ASSERT_TRUE(povray.started) << "povray could not be run; install it (apt-get install povray)";
    ASSERT_EQ(0, povray.status) << povray.output;
    ASSERT_EQ("", parseComplaints(povray.output));
    std::optional<Picture> traced = decodePpm(readFile(dir.path() / ("povray-" + name + ".ppm")));
    std::optional<Picture> imported =
        decodePpm(readFile(dir.path() / ("blender-" + name + ".ppm")));
    ASSERT_TRUE(traced && imported) << "a picture is missing or unreadable";
    ASSERT_EQ(traced->rgb.size(), imported->rgb.size());
    Overlap& o = result.side[side == Side::FRONT ? 0 : 1];
    o = compareSilhouettes(mirrored(*imported), *traced);
    std::printf(
        "%s %s: %zu of %zu covered pixels differ (%.3f%%); Blender covers %zu, POV-Ray %zu\n",
        k.name.c_str(), name.c_str(), o.differing, o.coveredByEither, 100.0 * o.share(),
        o.coveredByA, o.coveredByB);
  }
}

class MatchesPovraySilhouette : public ::testing::TestWithParam<SilhouetteCase> {};

TEST_P(MatchesPovraySilhouette, FromTheFrontAndFromAbove) {
  const SilhouetteCase& k = GetParam();
  Measured m;
  ASSERT_NO_FATAL_FAILURE(measure(k, dotFilePath(k.dotFile), m));
  const double allowed = k.fineness == 0 ? DEFAULT_SHARE : FINE_SHARE;
  const double pixels = static_cast<double>(SILHOUETTE_WIDTH) * SILHOUETTE_HEIGHT;
  for (int side = 0; side < 2; ++side) {
    const Overlap& o = m.side[side];
    const char* name = sideName(side == 0 ? Side::FRONT : Side::TOP);
    EXPECT_GT(static_cast<double>(o.coveredByB), LEAST_COVERED * pixels) << name;
    EXPECT_LE(o.share(), allowed) << name << ": " << o.differing << " of " << o.coveredByEither
                                  << " covered pixels differ";
  }
}

std::vector<SilhouetteCase> silhouetteCases() {
  std::vector<SilhouetteCase> cases;
  const struct {
    const char* name;
    const char* dotFile;
    std::vector<std::string> options;
  } examples[] = {{"helix", "examples/helix.huv", {}},
                  {"knot_closed", "examples/knot.huv", {"/c"}},
                  {"tree_apart", "examples/tree.huv", {"/m"}}};
  // Every example in every format; the default fineness in one.
  for (const auto& e : examples) {
    for (const char* format : {"glb", "ply", "stl"}) {
      cases.push_back({std::string(e.name) + "_" + format, e.dotFile, e.options, format});
    }
    cases.push_back({std::string(e.name) + "_glb_default", e.dotFile, e.options, "glb", 0});
  }
  // The modes and shapes, as glTF; a few of them in the other formats too.
  const SilhouetteCase modes[] = {
      {"taper_big_first", "render/taper_big_first.huv", {}, "glb"},
      {"taper_big_last", "render/taper_big_last.huv", {}, "glb"},
      {"taper_big_last_stl_default", "render/taper_big_last.huv", {}, "stl", 0},
      {"vertical", "render/vertical.huv", {}, "glb"},
      {"axis_aligned", "render/axis_aligned.huv", {}, "glb"},
      {"strands_bridged", "render/bridges.huv", {}, "glb"},
      {"strands_apart", "render/bridges.huv", {"/m"}, "ply"},
      {"every_direction_apart", "render/directions.huv", {"/m"}, "glb"},
      {"every_direction_cylinders", "render/directions.huv", {"/m", "/c1"}, "stl"},
      {"closed", "render/modes.huv", {"/c"}, "glb"},
      {"spheres_only", "render/modes.huv", {"/p"}, "glb"},
      {"connectors_only", "render/taper_big_last.huv", {"/t"}, "glb"},
      {"connectors_only_capped", "render/modes.huv", {"/t"}, "glb", FINE, true},
      {"cylinders_only_ply_default", "render/taper_big_first.huv", {"/c1"}, "ply", 0},
      {"degenerate_connectors", "degenerate.huv", {}, "glb"},
  };
  for (const SilhouetteCase& k : modes) cases.push_back(k);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Meshes, MatchesPovraySilhouette, ::testing::ValuesIn(silhouetteCases()),
                         [](const auto& info) { return caseName(info.param.name); });

// The comparison is sharp enough to see radii 3% too small: the mesh of such
// a copy of the dot file, against POV-Ray's picture of the original.
TEST(MatchesPovraySilhouetteControl, NoticesRadiiThreePercentSmall) {
  TempDir copy;
  const SilhouetteCase k{"helix_radii_3_percent_small", "examples/helix.huv", {}, "glb"};
  const fs::path smaller = copy.path() / "smaller.huv";
  writeFile(smaller, withRadiiScaled(readFile(dotFilePath(k.dotFile)), 0.97));
  Measured m;
  ASSERT_NO_FATAL_FAILURE(measure(k, smaller, m));
  EXPECT_GT(m.side[0].share(), 0.01) << "front";
  EXPECT_GT(m.side[1].share(), 0.01) << "top";
}

// A fault along the line of sight is invisible from one side: the mesh of
// a copy with every z negated matches from the front, but not from above.
TEST(MatchesPovraySilhouetteControl, NoticesZNegatedFromAboveOnly) {
  TempDir copy;
  const SilhouetteCase k{"taper_big_first_z_negated", "render/taper_big_first.huv", {}, "glb"};
  const fs::path negated = copy.path() / "negated.huv";
  writeFile(negated, withZNegated(readFile(dotFilePath(k.dotFile))));
  Measured m;
  ASSERT_NO_FATAL_FAILURE(measure(k, negated, m));
  EXPECT_LE(m.side[0].share(), FINE_SHARE) << "front";
  EXPECT_GT(m.side[1].share(), 0.01) << "top";
}

}  // namespace
}  // namespace huva::testing
