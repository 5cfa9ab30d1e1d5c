// The mesh writers driven call by call, as the walk drives them, into
// memory (where the second run of a .glb or .ply, which cannot be written at
// its place, waits in a scratch file): the measuring pass writes nothing,
// and each file's counts are the shapes' counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "../program/mesh_reader.h"
#include "form_capture.h"
#include "forms/form_refusal.h"
#include "forms/registry.h"
#include "geometry/segment.h"
#include "geometry/taper.h"

namespace huva {
namespace {

namespace mesh = testing::mesh;

// Two dots joined by a taper, then a second strand of one dot, in both passes.
void drive(SceneWriter& writer, std::string& afterMeasuring, FormCapture& capture) {
  const DotPoint a{0, 0, 0, 1}, b{3, 0, 0, 0.5}, c{9, 9, 9, 0.75};
  ASSERT_TRUE(writer.wantsMeasuringPass());
  for (bool measuring : {true, false}) {
    writer.beginPass(measuring);
    writer.writePreamble();
    writer.openModel(ModelOutline{true, 2});
    writer.writeDot(a);
    const Segment ab = prepareSegment(a, b);
    writer.writeTaper(ab, *computeTaper(a.radius, b.radius, ab.length));
    writer.writeDot(b);
    writer.closeStrand({});
    writer.openStrand(true);
    writer.writeDot(c);
    writer.closeStrand({});
    writer.closeModel({});
    if (measuring) afterMeasuring = capture.text();
  }
}

constexpr std::uint64_t SPHERE_VERTICES = 266, SPHERE_TRIANGLES = 528;  // at /r 24
constexpr std::uint64_t PIECE_VERTICES = 50, PIECE_TRIANGLES = 96;
// The skin of the taper from a to b at /r 24, in bands of at most pi / 12: a's
// cap reaches pi / 2 + asin(1 / 6) from its pole to the touching circle (7
// bands: a pole and 7 rings, 24 + 6 * 48 triangles), b's cap pi / 2 -
// asin(1 / 6) (6 bands: 5 rings besides the circle and a pole, 5 * 48 + 24),
// and the cone's band between the circles (48).
constexpr std::uint64_t SKIN_VERTICES = 1 + 7 * 24 + 6 * 24 + 1;
constexpr std::uint64_t SKIN_TRIANGLES = 24 + 6 * 48 + 5 * 48 + 24 + 48;

TEST(MeshWriters, GlbInMemoryListsBothStrandsWithTheirCounts) {
  FormCapture capture("gltf-binary");
  std::string measured;
  drive(*capture.writer, measured, capture);
  EXPECT_EQ("", measured) << "the measuring pass wrote";
  const mesh::Glb glb = mesh::readGlb(capture.text());
  ASSERT_EQ(2u, glb.json["meshes"].size());
  EXPECT_EQ(SKIN_VERTICES, mesh::glbMesh(glb, 0).positions.size());
  EXPECT_EQ(SKIN_TRIANGLES, mesh::glbMesh(glb, 0).triangles.size());
  EXPECT_EQ(SPHERE_TRIANGLES, mesh::glbMesh(glb, 1).triangles.size());
  EXPECT_EQ(0u, mesh::badEdges(mesh::glbMesh(glb, 0).triangles));
  EXPECT_EQ("YourThing_1", glb.json["nodes"][4]["name"].text);
  EXPECT_EQ("YourThing_2", glb.json["nodes"][5]["name"].text);
}

// A strand that holds nothing (/t, a lone dot) gets no mesh; the others keep
// their numbers in the dot file.
TEST(MeshWriters, GlbStrandsKeepTheirNumbersPastAnEmptyOne) {
  SceneSettings connectorsOnly;
  connectorsOnly.connectorsOnly = true;
  FormCapture capture("gltf-binary", connectorsOnly);
  SceneWriter& w = *capture.writer;
  const DotPoint a{0, 0, 0, 1}, b{0, 3, 0, 1};
  for (bool measuring : {true, false}) {
    w.beginPass(measuring);
    w.writePreamble();
    w.openModel(ModelOutline{true, 2});
    w.writeCylinder(prepareSegment(a, b));
    w.closeStrand({});
    w.openStrand(true);  // strand 2: nothing
    w.closeStrand({});
    w.openStrand(true);
    w.writeCylinder(prepareSegment(b, a));
    w.closeStrand({});
    w.closeModel({});
  }
  const mesh::Glb glb = mesh::readGlb(capture.text());
  ASSERT_EQ(2u, glb.json["meshes"].size());
  EXPECT_EQ("YourThing_1", glb.json["nodes"][4]["name"].text);
  EXPECT_EQ("YourThing_3", glb.json["nodes"][5]["name"].text);
  EXPECT_EQ(PIECE_TRIANGLES, mesh::glbMesh(glb, 1).triangles.size());
}

TEST(MeshWriters, PlyAndStlInMemoryHoldTheSameTriangles) {
  FormCapture ply("ply-binary");
  FormCapture stl("stl-binary");
  std::string measured;
  drive(*ply.writer, measured, ply);
  EXPECT_EQ("", measured);
  drive(*stl.writer, measured, stl);
  EXPECT_EQ("", measured);
  const mesh::Ply p = mesh::readPly(ply.text());
  EXPECT_EQ(SKIN_VERTICES + SPHERE_VERTICES, p.vertices);
  EXPECT_EQ(SKIN_TRIANGLES + SPHERE_TRIANGLES, p.faces);
  EXPECT_EQ(0u, mesh::badEdges(p.mesh.triangles));
  EXPECT_EQ(p.faces, mesh::readStl(stl.text()).size());
}

// The measuring pass only counts and bounds the skin; what it finds must be
// what the writing pass makes, also where bends pinch a zone's columns or
// fold the strand, at every fineness: the .glb's counts and its exact
// POSITION bounds, the .ply's counts (readPly checks the body's size).
TEST(MeshWriters, MeasuredCountsAndBoundsAreTheWrittenOnes) {
  // Gentle and sharp bends (about 20, 90, 150 and 178 degrees), tapers both
  // ways, and a sphere inside its neighbour's.
  const std::vector<DotPoint> dots{{0, 0, 0, 1},      {3, 0.3, 0, 0.6},  {6, 1.2, 0.1, 0.9},
                                   {6.2, 4, 0.3, 0.7}, {3.5, 2.6, 0, 0.8}, {6.4, 2.7, 0.05, 0.5},
                                   {6.5, 2.8, 0.1, 1.5}, {9, 5, -2, 0.4}};
  for (int fineness : {3, 6, 24, 64}) {
    SceneSettings settings;
    settings.fineness = fineness;
    FormCapture glbCapture("gltf-binary", settings), plyCapture("ply-binary", settings);
    for (FormCapture* capture : {&glbCapture, &plyCapture}) {
      SceneWriter& w = *capture->writer;
      for (bool measuring : {true, false}) {
        w.beginPass(measuring);
        w.writePreamble();
        w.openModel(ModelOutline{false, 1});
        w.writeDot(dots[0]);
        for (std::size_t i = 1; i < dots.size(); ++i) {
          const Segment s = prepareSegment(dots[i - 1], dots[i]);
          const auto taper = computeTaper(dots[i - 1].radius, dots[i].radius, s.length);
          if (taper) w.writeTaper(s, *taper);
          w.writeDot(dots[i]);
        }
        w.closeStrand({});
        w.closeModel({});
      }
    }
    SCOPED_TRACE(fineness);
    const mesh::Glb glb = mesh::readGlb(glbCapture.text());
    const mesh::IndexedMesh m = mesh::glbMesh(glb, 0);
    ASSERT_FALSE(m.positions.empty());
    const mesh::Json& accessor =
        glb.json["accessors"][glb.json["meshes"][0]["primitives"][0]["attributes"]["POSITION"]
                                 .integer()];
    for (std::size_t k = 0; k < 3; ++k) {
      float low = m.positions[0][k], high = low;
      for (const mesh::Point& p : m.positions) {
        low = std::min(low, p[k]);
        high = std::max(high, p[k]);
      }
      EXPECT_EQ(low, static_cast<float>(accessor["min"][k].number)) << k;
      EXPECT_EQ(high, static_cast<float>(accessor["max"][k].number)) << k;
    }
    EXPECT_EQ(0u, mesh::badEdges(m.triangles));
    const mesh::Ply p = mesh::readPly(plyCapture.text());
    EXPECT_EQ(m.positions.size(), p.vertices);
    EXPECT_EQ(m.triangles.size(), p.faces);
  }
}

TEST(MeshWriters, EmptyModelsAreValidFiles) {
  FormCapture glb("gltf-binary"), ply("ply-binary"), stl("stl-binary");
  glb.writer->writeEmptyModel();
  ply.writer->writeEmptyModel();
  stl.writer->writeEmptyModel();
  EXPECT_FALSE(mesh::readGlb(glb.text()).hasBin);
  EXPECT_EQ(0u, mesh::readPly(ply.text()).vertices);
  EXPECT_EQ(84u, stl.text().size());
}

TEST(MeshWriters, TheRegistryChoosesThemByTheOutputNameInAnyCase) {
  struct Case {
    const char* name;
    const char* form;  // nullptr: the switches decide
  };
  for (const Case& c : {Case{"a.glb", "gltf-binary"}, Case{"A.GLB", "gltf-binary"},
                        Case{"dir.x/b.Ply", "ply-binary"}, Case{"c.sTL", "stl-binary"},
                        Case{"a.glb.pov", nullptr}, Case{"glb", nullptr}, Case{".stlx", nullptr}}) {
    const OutputForm* form = formForOutputName(c.name);
    if (c.form == nullptr) {
      EXPECT_EQ(nullptr, form) << c.name;
    } else {
      ASSERT_NE(nullptr, form) << c.name;
      EXPECT_EQ(c.form, form->name) << c.name;
      EXPECT_TRUE(form->binary) << c.name;
      EXPECT_EQ('\0', form->letter) << c.name;
    }
  }
}

}  // namespace
}  // namespace huva
