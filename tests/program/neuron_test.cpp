// Generated neurons, one cell for each form a soma takes in the files people
// download (one sample, NeuroMorpho's three samples, a contour outline),
// converted by the built program. The Polyray form, one object a line, shows
// what was drawn: the soma once, as one sphere of its radius; every neurite
// leaving it from its surface, or from its first sample when that lies
// within it, with its own radius; nothing of the soma's size elsewhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mesh_reader.h"
#include "run_program.h"

namespace fs = std::filesystem;
using huva::testing::ProgramRun;
using huva::testing::readFile;
using huva::testing::runHuvaIn;
using huva::testing::TempDir;
using huva::testing::writeFile;

namespace {

enum class SomaForm { ONE_POINT, THREE_POINT, CONTOUR };

struct Cell {
  SomaForm form;
  double centre[3];
  double radius;  // the soma's sphere
};

// A neurite of `type` leaving the soma in direction (dx, dy, 0), its first
// sample `start` soma radii from the centre; a basal dendrite forks.
struct Neurite {
  int type;
  double dx, dy;
  double start;
};
const Neurite NEURITES[] = {
    {3, 1, 0, 1.5}, {3, -1, 0, 1.5}, {4, 0, 1, 1.4}, {2, 0, -1, 1.3}, {3, 0.6, 0.8, 0.5}};

struct Writer {
  std::string text;
  int next = 1;
  int add(int type, double x, double y, double z, double r, int parent) {
    char line[160];
    std::snprintf(line, sizeof line, "%d %d %.4f %.4f %.4f %.4f %d\n", next, type, x, y, z, r,
                  parent);
    text += line;
    return next++;
  }
};

// Writes `cell`'s soma and neurites; a neurite hangs on the soma sample
// nearest its direction.
void writeCell(Writer& w, const Cell& cell) {
  const double* c = cell.centre;
  struct SomaSample {
    int number;
    double x, y;
  };
  std::vector<SomaSample> soma;
  if (cell.form == SomaForm::CONTOUR) {
    // The outline: 16 points on a circle of the soma's radius, one chain.
    int parent = -1;
    for (int k = 0; k < 16; ++k) {
      const double angle = 2 * M_PI * k / 16;
      const double x = c[0] + cell.radius * std::cos(angle);
      const double y = c[1] + cell.radius * std::sin(angle);
      parent = w.add(1, x, y, c[2], 0.2, parent);
      soma.push_back({parent, x, y});
    }
  } else {
    const int top = w.add(1, c[0], c[1], c[2], cell.radius, -1);
    soma.push_back({top, c[0], c[1]});
    if (cell.form == SomaForm::THREE_POINT) {
      for (double side : {-1.0, 1.0}) {
        const double y = c[1] + side * cell.radius;
        soma.push_back({w.add(1, c[0], y, c[2], cell.radius, top), c[0], y});
      }
    }
  }
  for (const Neurite& n : NEURITES) {
    double x = c[0] + n.dx * n.start * cell.radius, y = c[1] + n.dy * n.start * cell.radius;
    const SomaSample* nearest = &soma.front();
    for (const SomaSample& p : soma) {
      if (std::hypot(p.x - x, p.y - y) < std::hypot(nearest->x - x, nearest->y - y)) nearest = &p;
    }
    int parent = nearest->number;
    double r = 1.2;
    int fork = 0;
    for (int k = 0; k < 8; ++k) {
      parent = w.add(n.type, x, y, c[2], r, parent);
      if (k == 4) fork = parent;
      x += 3 * n.dx;
      y += 3 * n.dy;
      r *= 0.92;
    }
    if (n.type == 3 && n.start > 1) {  // a side branch from the fifth sample
      int at = fork;
      for (int k = 0; k < 4; ++k)
        at = w.add(3, x - 12 * n.dx + k, y - 12 * n.dy - 2 * k, c[2], 0.6, at);
    }
  }
}

const Cell CELLS[] = {{SomaForm::ONE_POINT, {0, 0, 0}, 6},
                      {SomaForm::THREE_POINT, {100, 0, 0}, 5},
                      {SomaForm::CONTOUR, {200, 0, 10}, 8}};

std::string generatedNeurons() {
  Writer w;
  w.text = "# three generated cells: one-point, three-point and contour somas\n";
  for (const Cell& cell : CELLS) writeCell(w, cell);
  return w.text;
}

// One object of the Polyray form: a sphere (centre, radius) or a cone.
struct Shape {
  bool sphere;
  double a[3], ra, b[3], rb;
};

std::vector<std::vector<Shape>> polyrayStrands(const std::string& scene) {
  // A strand starts with a sphere that follows a sphere: within a strand,
  // spheres and connectors alternate.
  std::vector<std::vector<Shape>> strands;
  std::istringstream lines(scene);
  std::string line;
  bool lastSphere = true;
  while (std::getline(lines, line)) {
    Shape s{};
    if (std::sscanf(line.c_str(), "object { sphere < %lf, %lf, %lf>, %lf", &s.a[0], &s.a[1],
                    &s.a[2], &s.ra) == 4) {
      s.sphere = true;
      if (lastSphere) strands.emplace_back();
      strands.back().push_back(s);
      lastSphere = true;
    } else if (std::sscanf(line.c_str(),
                           "object { cone < %lf, %lf, %lf>, %lf, < %lf, %lf, %lf>, %lf", &s.a[0],
                           &s.a[1], &s.a[2], &s.ra, &s.b[0], &s.b[1], &s.b[2], &s.rb) == 8) {
      strands.back().push_back(s);
      lastSphere = false;
    }
  }
  return strands;
}

double distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(NeuronTest, EverySomaFormIsOneSphereTheNeuritesLeave) {
  TempDir dir;
  writeFile(dir.path() / "cells.swc", generatedNeurons());
  ProgramRun run = runHuvaIn(dir.path(), {"/i", "cells.swc", "/o", "cells.pi", "/x", "/^"});
  ASSERT_EQ(0, run.status) << run.output;
  std::vector<std::vector<Shape>> strands = polyrayStrands(readFile(dir.path() / "cells.pi"));

  std::size_t at = 0;
  for (const Cell& cell : CELLS) {
    SCOPED_TRACE("cell at x = " + std::to_string(cell.centre[0]));
    ASSERT_LT(at, strands.size());
    // The soma: a strand of one sphere, at its centre, of its radius.
    ASSERT_EQ(1u, strands[at].size());
    const Shape& soma = strands[at][0];
    EXPECT_NEAR(0.0, distance(soma.a, cell.centre), 1e-3);
    EXPECT_NEAR(cell.radius, soma.ra, 1e-3);
    ++at;
    // The neurites: NEURITES.size() strands leave the soma, three side branches hang on them.
    int leaving = 0;
    for (; at < strands.size() && strands[at][0].a[0] < cell.centre[0] + 60; ++at) {
      const std::vector<Shape>& strand = strands[at];
      const Shape& first = strand.front();
      const double fromCentre = distance(first.a, cell.centre);
      if (fromCentre < cell.radius * 1.05) {
        ++leaving;
        // On the surface, or at its first sample inside it (half a radius out).
        const bool onSurface = std::fabs(fromCentre - cell.radius) < 2e-3;
        const bool inside = std::fabs(fromCentre - 0.5 * cell.radius) < 2e-3;
        EXPECT_TRUE(onSurface || inside) << fromCentre;
        EXPECT_NEAR(1.2, first.ra, 1e-9) << "the neurite's own first radius";
      }
      for (const Shape& s : strand) {
        EXPECT_LT(s.ra, 1.3) << "no funnel, no copy of the soma";
        if (!s.sphere) {
          EXPECT_LT(s.rb, 1.3);
        }
      }
    }
    EXPECT_EQ(5, leaving);
  }
  EXPECT_EQ(strands.size(), at);
}

// A .glb names each node by what it holds: the soma once, each type's
// sections numbered where there are several.
TEST(NeuronTest, MeshNodesNameTheirSectionType) {
  TempDir dir;
  writeFile(dir.path() / "cell.swc",
            "1 1 0 0 0 5 -1\n2 3 8 0 0 1 1\n3 3 12 0 0 1 2\n4 3 16 4 0 1 3\n5 3 16 -4 0 1 3\n"
            "6 2 -8 0 0 1 1\n7 4 0 8 0 1 1\n8 7 0 12 0 1 7\n");
  ProgramRun run = runHuvaIn(dir.path(), {"/i", "cell.swc", "/o", "cell.glb", "/n", "Cell", "/^"});
  ASSERT_EQ(0, run.status) << run.output;
  namespace mesh = huva::testing::mesh;
  const mesh::Glb glb = mesh::readGlb(readFile(dir.path() / "cell.glb"));
  const mesh::Json& nodes = glb.json["nodes"];
  const mesh::Json& model = nodes[0];
  std::vector<std::string> names;
  for (std::size_t i = 0; i < model["children"].size(); ++i) {
    names.push_back(nodes[model["children"][i].integer()]["name"].text);
  }
  EXPECT_EQ((std::vector<std::string>{"Cell_soma", "Cell_basal_dendrite_1", "Cell_basal_dendrite_2",
                                      "Cell_basal_dendrite_3", "Cell_axon", "Cell_apical_dendrite",
                                      "Cell_type_7"}),
            names);
}

}  // namespace
