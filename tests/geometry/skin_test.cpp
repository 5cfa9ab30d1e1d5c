// The skin of a strand, measured against the solid it bounds (skin_probe.h):
// closed by vertex numbers, wound outwards, every vertex on the solid's
// surface, and on strands whose distant parts stay apart almost nothing
// inside it; degenerate pairs keep every shell closed.
#include "geometry/skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "input/converted_input.h"
#include "input/string_line_source.h"
#include "skin_probe.h"

namespace huva::testing {
namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A random walk of `dots` dots with bends up to `sharpest` degrees and
// radii from 0.3 to 1: a dot is kept only where it stays clear of all but
// the last two. `roomy`: the steps are long enough for the cut where two
// cones cross (r tan(bend / 2) along each) and connectors keep clear of
// dots, so distant parts never meet; else steps are as short as 0.4 beyond
// the radii's difference, and the strand folds.
struct Dot {
  double x, y, z, r;
};

// The distance of p from the segment from a to b.
double segmentDistance(const Dot& p, const Dot& a, const Dot& b) {
  const double bx = b.x - a.x, by = b.y - a.y, bz = b.z - a.z;
  const double px = p.x - a.x, py = p.y - a.y, pz = p.z - a.z;
  const double l2 = bx * bx + by * by + bz * bz;
  const double t = l2 > 0 ? std::clamp((px * bx + py * by + pz * bz) / l2, 0.0, 1.0) : 0.0;
  const double dx = px - t * bx, dy = py - t * by, dz = pz - t * bz;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::string randomWalk(unsigned seed, int dots, double sharpest, bool roomy = true) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Dot> walk{{0, 0, 0, 0.6}};
  double dx = 1, dy = 0, dz = 0;
  int tries = 0;
  while (static_cast<int>(walk.size()) < dots && tries++ < 100000) {
    // A new heading within `sharpest` degrees of the last one.
    const double bend = sharpest * M_PI / 180 * unit(random);
    const double turn = 2 * M_PI * unit(random);
    double ux = -dy, uy = dx, uz = 0;
    if (std::fabs(dz) > 0.9) ux = 1, uy = 0, uz = 0;
    double n = std::sqrt(ux * ux + uy * uy + uz * uz);
    ux /= n, uy /= n, uz /= n;
    const double vx = dy * uz - dz * uy, vy = dz * ux - dx * uz, vz = dx * uy - dy * ux;
    const double c = std::cos(bend), s = std::sin(bend);
    const double nx = c * dx + s * (std::cos(turn) * ux + std::sin(turn) * vx);
    const double ny = c * dy + s * (std::cos(turn) * uy + std::sin(turn) * vy);
    const double nz = c * dz + s * (std::cos(turn) * uz + std::sin(turn) * vz);
    const Dot& last = walk.back();
    const double r = 0.3 + 0.7 * unit(random);
    const double room = roomy ? 1.2 * (last.r + r) * std::tan(sharpest * M_PI / 360) + 1.0 : 0.4;
    const double step = std::fabs(last.r - r) + room + 2.0 * unit(random);
    const Dot next{last.x + step * nx, last.y + step * ny, last.z + step * nz, r};
    // Clear of every connector but the last two, and the new connector
    // clear of every dot but the last two; a folding walk only keeps its
    // dots apart from all but the last two.
    bool clear = true;
    for (std::size_t i = 0; i + 3 < walk.size() && clear && roomy; ++i) {
      const double gap = 1.5 * (std::max(walk[i].r, walk[i + 1].r) + next.r) + 0.5;
      if (segmentDistance(next, walk[i], walk[i + 1]) < gap) clear = false;
    }
    for (std::size_t i = 0; i + 2 < walk.size() && clear; ++i) {
      const double gap = 1.5 * (walk[i].r + std::max(last.r, next.r)) + 0.5;
      if ((roomy ? segmentDistance(walk[i], last, next) : segmentDistance(walk[i], next, next)) <
          gap) {
        clear = false;
      }
    }
    if (!clear) continue;
    walk.push_back(next);
    dx = nx, dy = ny, dz = nz;
  }
  std::string text;
  char line[160];
  for (const Dot& d : walk) {
    std::snprintf(line, sizeof line, "%.6f %.6f %.6f %.6f\n", d.x, d.y, d.z, d.r);
    text += line;
  }
  return text;
}

struct SkinCase {
  std::string name;
  std::string dots;
  bool closeChain = false;
  bool apart = false;
  int fineness = 24;
  // A single strand whose distant parts stay apart: one shell a strand,
  // nearly nothing hidden.
  bool clean = true;
  double mostHidden = 0.02;
};

void PrintTo(const SkinCase& c, std::ostream* out) { *out << c.name; }

SceneSettings settingsOf(const SkinCase& c) {
  SceneSettings s;
  s.form = "ply-binary";
  s.closeChain = c.closeChain;
  s.multipleComposites = c.apart;
  s.fineness = c.fineness;
  return s;
}

class Skins : public ::testing::TestWithParam<SkinCase> {};

TEST_P(Skins, AreClosedOnTheSurfaceAndHideLittle) {
  const SkinCase& c = GetParam();
  const SkinFigures f = probeSkins(c.dots, settingsOf(c), c.apart);
  std::printf("%s: %llu triangles, %.2f%% hidden, %llu vertices inside (deepest %.2g of the "
              "radius)\n",
              c.name.c_str(), static_cast<unsigned long long>(f.triangles), 100 * f.hiddenShare(),
              static_cast<unsigned long long>(f.inside), f.worstInside);
  if (std::getenv("HUVA_SKIN_DOTS")) std::fputs(c.dots.c_str(), stderr);
  ASSERT_GT(f.triangles, 0u);
  EXPECT_EQ(0u, f.unpairedEdges);
  EXPECT_EQ(0u, f.degenerate);
  EXPECT_EQ(0u, f.shellsWithoutVolume);
  EXPECT_EQ(0u, f.outside) << "worst " << f.worstOutside << " of the radius";
  if (c.clean) {
    EXPECT_LE(f.hiddenShare(), c.mostHidden);
    EXPECT_EQ(f.strands, f.shells);
    EXPECT_EQ(0u, f.inside) << "deepest " << f.worstInside << " of the radius";
  }
}

// Dot files of the render tests.
std::string renderDots(const std::string& name) {
  return readText(std::string(HUVA_RENDER_DOTS_DIR) + "/" + name);
}
std::string example(const std::string& name) {
  return readText(std::string(HUVA_EXAMPLES_DIR) + "/" + name);
}

INSTANTIATE_TEST_SUITE_P(
    Strands, Skins,
    ::testing::Values(
        SkinCase{"helix", example("helix.huv")},
        SkinCase{"knot_closed", example("knot.huv"), true},
        SkinCase{"tree_apart", example("tree.huv"), false, true},
        SkinCase{"gentle_walk", randomWalk(1, 200, 30)},
        SkinCase{"sharp_walk", randomWalk(2, 200, 150)},
        // At /r 3 a triangle spans a third of a circle: its centre lies deep.
        SkinCase{"sharp_walk_coarsest", randomWalk(3, 200, 150), false, false, 3, true, 1.0},
        SkinCase{"sharp_walk_odd", randomWalk(4, 100, 120), false, false, 7},
        SkinCase{"sharp_walk_fine", randomWalk(5, 60, 170), false, false, 64},
        // Short steps with sharp bends: cones cut past their far ends fold
        // the strand there, each side its own closed shell.
        SkinCase{"folding_walk", randomWalk(6, 200, 150, false), false, false, 24, false},
        SkinCase{"right_angles", "0 0 0 1\n4 0 0 1\n4 4 0 1\n4 4 4 0.5\n0 4 4 1\n"},
        SkinCase{"straight_tapers", "0 0 0 1\n2 0 0 0.8\n4 0 0 0.6\n6 0 0 0.4\n"},
        // Turned right back: the strand folds, each side its own shell.
        SkinCase{"hairpin", renderDots("axis_aligned.huv"), false, false, 24, false},
        SkinCase{"one_dot", "1 2 3 0.5\n"},
        // The bridge's strand starts with a disc inside the dot it comes
        // from, whose cap in the strand before it covers.
        SkinCase{"two_strands_bridged", "0 0 0 1\n3 0 0 0.5\n\n6 0 0 1\n6 4 0 1\n", false,
                 false, 24, false},
        SkinCase{"two_strands_closed", "0 0 0 1\n3 0 0 0.5\n\n6 0 0 1\n6 4 0 1\n", true,
                 false, 24, false},
        // Loops: a sharp turn at the first dot, a tapered loop at /r 5, a
        // loop of two dots (one cone there and back), and one broken by a
        // dot inside its neighbour, whose first dot gets its cap after all.
        SkinCase{"loop_sharp_first_dot", "0 0 0 1\n4 0 0 1\n4 4 0 0.7\n-1 3 0 0.8\n", true},
        SkinCase{"loop_tapered_coarse", "0 0 0 1\n5 0 0 0.4\n5 5 1 0.8\n0 5 -1 0.3\n", true,
                 false, 5},
        SkinCase{"loop_of_two", "0 0 0 1\n4 0 0 0.5\n", true},
        SkinCase{"loop_broken", "0 0 0 1\n4 0 0 1\n4.2 0 0 0.2\n4 4 0 1\n", true, false, 24,
                 false},
        // A dot inside its neighbour, a repeated dot, a radius of 0 and a
        // negative one: the text forms' pieces, each closed.
        // A cone to a tip at the first dot, closed by /c back into it.
        SkinCase{"tip_closed", "0 0 0 0\n3 0 0 1\n3 4 0 2\n", true, false, 24, false},
        SkinCase{"degenerate", "0 0 0 1\n0 0 0.0 2\n0 0 0.5 0.2\n0 0 4 0\n0 3 4 -1\n",
                 false, false, 24, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace huva::testing

namespace huva::testing {
namespace {

// Strands that overlap, measured against the whole model's solid: a branch
// that starts inside a dot of an earlier strand, on its surface or from the
// last dot of the strand before is closed inside the other strand's solid,
// so only where skins pass through each other is anything hidden.
struct ManyStrandsCase {
  std::string name;
  std::string file;
  double mostHidden;
};

void PrintTo(const ManyStrandsCase& c, std::ostream* out) { *out << c.name; }

class ManyStrands : public ::testing::TestWithParam<ManyStrandsCase> {};

TEST_P(ManyStrands, HideLittleOfTheModel) {
  const ManyStrandsCase& c = GetParam();
  std::string dots = readText(std::string(HUVA_EXAMPLES_DIR) + "/" + c.file);
  SceneSettings settings;
  settings.form = "ply-binary";
  settings.multipleComposites = true;
  const InputKind kind = inputKindOf(c.file);
  if (kind != InputKind::DOTS) {
    StringLineSource source(dots);
    ConvertedInput model;
    ConversionProblems problems;
    ASSERT_TRUE(convertInput(kind, source, c.file, TraceChoices{}, 0, model, problems));
    dots = model.dots;
  }
  const SkinFigures f = probeSkins(dots, settings);
  std::printf("%s: %llu triangles in %llu strands, %.2f%% hidden\n", c.name.c_str(),
              static_cast<unsigned long long>(f.triangles),
              static_cast<unsigned long long>(f.strands), 100 * f.hiddenShare());
  EXPECT_EQ(0u, f.unpairedEdges);
  EXPECT_EQ(0u, f.outside);
  EXPECT_EQ(0u, f.offOwnPieces);
  EXPECT_EQ(0u, f.strayTriangles);
  EXPECT_EQ(f.strands, f.shells);
  EXPECT_LE(f.hiddenShare(), c.mostHidden);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ManyStrands,
    ::testing::Values(ManyStrandsCase{"tree", "tree.huv", 0.05},
                      ManyStrandsCase{"protein", "1hpv.pdb", 0.05},
                      // What stays hidden (3.1%): the soma's sphere under
                      // the neurites that start on it but the thickest,
                      // what a branch's first zone keeps beside its
                      // sibling's cone, and the closing discs (4.7% with
                      // the zones whole, 5.6% with the soma too).
                      ManyStrandsCase{"neuron", "neuron.swc", 0.035}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace huva::testing

namespace huva::testing {
namespace {

// Strands apart (/m) that meet: where a strand starts from the last dot of
// the one before, inside a dot of an earlier strand or on its surface,
// neither skin keeps the sphere parts the other covers, and what closes a
// skin there (a flat disc, a fan) lies inside the other strand's solid.
struct MeetingCase {
  std::string name;
  std::string dots;
  int fineness;
  // The most hidden triangles of every strand but the first: those of its
  // closing disc or fan, n - 2, and of the first strand, likewise.
  bool firstCovered;
  // Where not 0, the most of the second strand instead (a first branch
  // whose zone a sibling's first cone passes through: its fan and what the
  // zone keeps of the sphere beside the sibling's cone).
  std::uint64_t secondMost = 0;
};

void PrintTo(const MeetingCase& c, std::ostream* out) { *out << c.name; }

class MeetingStrands : public ::testing::TestWithParam<MeetingCase> {};

TEST_P(MeetingStrands, KeepOnlyTheirClosingDiscsHidden) {
  const MeetingCase& c = GetParam();
  SceneSettings settings;
  settings.form = "ply-binary";
  settings.multipleComposites = true;
  settings.fineness = c.fineness;
  const SkinFigures f = probeSkins(c.dots, settings);
  ASSERT_GT(f.triangles, 0u);
  EXPECT_EQ(0u, f.unpairedEdges);
  EXPECT_EQ(0u, f.degenerate);
  EXPECT_EQ(0u, f.outside);
  EXPECT_EQ(0u, f.offOwnPieces);
  EXPECT_EQ(0u, f.strayTriangles) << f.strayAt[0].x << " " << f.strayAt[0].y << " " << f.strayAt[0].z;
  EXPECT_EQ(f.strands, f.shells);
  EXPECT_EQ(0u, f.shellsWithoutVolume);
  for (const auto& [strand, hidden] : f.hiddenByStrand) {
    if (strand == 1 && !c.firstCovered) continue;
    const std::uint64_t most = strand == 2 && c.secondMost > 0
                                   ? c.secondMost
                                   : static_cast<std::uint64_t>(c.fineness - 2);
    EXPECT_LE(hidden, most) << "strand " << strand;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Apart, MeetingStrands,
    ::testing::Values(
        // A neurite starting on its soma's surface: the circle where the
        // spheres meet closes its first cap, and the soma, a strand of one
        // dot, leaves out its part inside the neurite's first sphere. At /r 5
        // that part is less than a band of the soma's grid: the soma stays
        // whole.
        MeetingCase{"on_a_soma", "0 0 0 4\n\n0 4 0 1.5\n0.5 8 0 1.3\n0 12 1 1.1\n", 24, true},
        MeetingCase{"on_a_soma_coarse", "0 0 0 4\n\n3 2.6457513 0 1.5\n5 6 0 1\n", 5, false},
        // Two neurites on it: the soma leaves out the larger part, under the
        // second, thicker one; the first one's part stays.
        MeetingCase{"on_a_soma_twice",
                    "0 0 0 4\n\n0 4 0 1.5\n0.5 8 0 1.3\n\n4 0 0 2\n8 1 0 1\n", 24, false},
        MeetingCase{"on_a_soma_odd", "0 0 0 4\n\n0 4 0 1.5\n0.5 8 0 1.3\n0 12 1 1.1\n", 7, true},
        // Starting inside a dot: the first cone leaves its sphere.
        MeetingCase{"inside_a_dot", "0 0 0 3\n\n0.5 0 0 1\n0.5 4 0 0.9\n1 9 0 0.8\n", 24, false},
        MeetingCase{"inside_a_dot_odd", "0 0 0 3\n\n0.5 0 0 1\n0.5 4 0 0.9\n1 9 0 0.8\n", 7, false},
        // A strand from the last dot of the one before takes its sphere
        // over: the first ends in a disc, the second starts with the zone
        // between the two cones. Straight on, bent, and with a taper.
        MeetingCase{"from_the_last_dot", "0 0 0 1\n4 0 0 1\n\n4 0 0 1\n8 0 0 1\n", 24, true},
        MeetingCase{"from_the_last_dot_bent", "0 0 0 1\n4 0 0 1\n\n4 0 0 1\n7 3 1 0.6\n10 3 1 0.5\n",
                    24, true},
        MeetingCase{"from_the_last_dot_sharp", "0 0 0 1\n4 0 0 0.9\n\n4 0 0 0.9\n2.5 2 0 0.5\n", 6,
                    true},
        // Two branches from the last dot: the first takes the sphere over
        // and leaves out of its zone the columns inside the sibling's first
        // cone, which keep only their ends (88 and 22 hidden triangles of
        // the first branch otherwise).
        MeetingCase{"siblings",
                    "0 0 0 1\n4 0 0 1\n\n4 0 0 1\n7 3 0 0.8\n\n4 0 0 1\n7 -3 0 0.8\n", 24,
                    true, 30},
        MeetingCase{"siblings_coarse",
                    "0 0 0 1\n4 0 0 1\n\n4 0 0 1\n7 3 0 0.8\n\n4 0 0 1\n7 -3 0 0.8\n", 12,
                    true, 16},
        // Three: the first sibling's cone is the one left out.
        MeetingCase{"three_branches",
                    "0 0 0 1\n4 0 0 1\n\n4 0 0 1\n7 3 0 0.8\n\n4 0 0 1\n7 -3 0 0.8\n\n"
                    "4 0 0 1\n7 0 3 0.8\n",
                    24, true, 60},
        // A dot further on: the first strand keeps its cap.
        MeetingCase{"elsewhere", "0 0 0 1\n4 0 0 1\n\n10 0 0 1\n14 0 0 1\n", 24, true}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace huva::testing
