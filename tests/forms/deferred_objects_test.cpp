// The text forms whose objects are written on a threaded stream's workers
// write the same bytes there as at once, and each object keeps within the
// longest text it states, for numbers of every size and every precision.
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "forms/registry.h"
#include "geometry/extents.h"
#include "geometry/segment.h"
#include "geometry/taper.h"
#include "output/output_stream.h"
#include "scene/scene_settings.h"
#include "scene/scene_writer.h"
#include "scratch_file.h"

namespace huva {
namespace {

// Every object of a form, for coordinates and radii from zero to far beyond
// what any number's short text holds.
void writeObjects(SceneWriter& writer) {
  const double sizes[] = {0.0, 1.0, 1e-300, 0.5, 123456.789, 9.5e17, 2.4e18, 9.99e18,
                          1e19, 3e25, 1e300};
  for (double size : sizes) {
    for (double sign : {1.0, -1.0}) {
      const double v = sign * size;
      const DotPoint from{v, -v / 3, v / 7, size == 0.0 ? 1.0 : size};
      const DotPoint to{v + 1.0, v * 0.5, -v, size / 2 + 0.25};
      writer.writeDot(from);
      writer.writeDot({0.0, 0.0, 0.0, 1.0});
      const Segment segment = prepareSegment(from, to);
      writer.writeCylinder(segment);
      if (std::optional<Taper> taper = computeTaper(from.radius, to.radius, segment.length)) {
        writer.writeTaper(segment, *taper);
      }
      const Segment back = prepareSegment(to, from);
      if (std::optional<Taper> taper = computeTaper(to.radius, from.radius, back.length)) {
        writer.writeTaper(back, *taper);
      }
    }
  }
}

struct Variant {
  const char* form;
  bool optimizedSpheres, spheresOnly, pretextureTransforms;
};

TEST(DeferredObjectsTest, SameBytesOnWorkersAndWithinTheirStatedLength) {
  const Variant variants[] = {{"povray", false, false, false},
                              {"povray", true, false, true},
                              {"povray", false, true, true},
                              {"povray", true, true, false},
                              {"vivid", false, false, false},
                              {"polyray", false, false, false}};
  for (const Variant& variant : variants) {
    for (int precision : {0, 6, 10}) {
      SceneSettings settings;
      settings.form = variant.form;
      settings.precision = precision;
      settings.optimizedSpheres = variant.optimizedSpheres;
      settings.spheresOnly = variant.spheresOnly;
      settings.pretextureTransforms = variant.pretextureTransforms;
      const std::string label = std::string(variant.form) + " /" + std::to_string(precision) +
                                (variant.optimizedSpheres ? " /s" : "") +
                                (variant.spheresOnly ? " /p" : "") +
                                (variant.pretextureTransforms ? " /sc" : "");

      OutputStream once = OutputStream::inMemory();
      writeObjects(*formNamed(variant.form).make(settings, once));
      once.flush();
      ASSERT_GT(once.contents().size(), 1000u) << label;

      testing::ScratchFile file("objects");
      OutputStream out(::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1 << 16,
                       true);
      out.useThreads(3);
      ASSERT_TRUE(out.threaded());
      for (int i = 0; i < 200; ++i) writeObjects(*formNamed(variant.form).make(settings, out));
      EXPECT_EQ(200 * once.nonFiniteNumbers(), out.nonFiniteNumbers()) << label;
      EXPECT_TRUE(out.close()) << label;
      EXPECT_EQ(0u, out.oversizedTexts()) << label;
      std::string expected;
      for (int i = 0; i < 200; ++i) expected += once.contents();
      EXPECT_TRUE(expected == file.contents()) << label;
    }
  }
}

// The POV-Ray 3.7 forms: a strand's first object held back until the next
// one tells whether a union wraps it (a lone sphere, a lone placed cone and
// a long strand), a taper that surely shows placed on the worker, in the
// model alone and in a complete scene, with and without the transform lines
// and the strands' colours.
void writeModel(SceneWriter& writer) {
  const Extents box = boxOf({0.0, 0.0, 0.0, 1.0});
  writer.writePreamble();
  writer.openModel({true, 3});
  writeObjects(writer);
  writer.closeStrand(box);
  writer.openStrand(true);
  writer.writeDot({1.5, -2.0, 3.25, 0.5});
  writer.closeStrand(box);
  writer.openStrand(true);
  const Segment segment = prepareSegment({0.0, 0.0, 0.0, 1.0}, {3.0, 1.0, -2.0, 0.5});
  writer.writeTaper(segment, *computeTaper(1.0, 0.5, segment.length));
  writer.closeStrand(box);
  writer.closeModel(box);
}

TEST(DeferredObjectsTest, Povray37SameBytesOnWorkersAndWithinTheirStatedLength) {
  struct Variant {
    bool wholeScene, spheresOnly, pretextureTransforms, strandColours;
  };
  const Variant variants[] = {{false, false, false, false}, {true, false, false, false},
                              {false, false, true, true},   {true, false, true, false},
                              {false, true, true, false},   {true, true, false, true}};
  for (const Variant& variant : variants) {
    for (int precision : {0, 6, 10}) {
      SceneSettings settings;
      settings.form = "povray37";
      settings.precision = precision;
      settings.wholeScene = variant.wholeScene;
      settings.spheresOnly = variant.spheresOnly;
      settings.pretextureTransforms = variant.pretextureTransforms;
      settings.strandColours = variant.strandColours;
      const std::string label = std::string(variant.wholeScene ? "/w" : "/u") + " /" +
                                std::to_string(precision) + (variant.spheresOnly ? " /p" : "") +
                                (variant.pretextureTransforms ? " /sc" : "") +
                                (variant.strandColours ? " /e" : "");

      OutputStream once = OutputStream::inMemory();
      writeModel(*formNamed("povray37").make(settings, once));
      once.flush();
      ASSERT_GT(once.contents().size(), 1000u) << label;

      testing::ScratchFile file("objects37");
      OutputStream out(::open(file.path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1 << 16,
                       true);
      out.useThreads(3);
      ASSERT_TRUE(out.threaded());
      for (int i = 0; i < 100; ++i) writeModel(*formNamed("povray37").make(settings, out));
      EXPECT_EQ(100 * once.nonFiniteNumbers(), out.nonFiniteNumbers()) << label;
      EXPECT_TRUE(out.close()) << label;
      EXPECT_EQ(0u, out.oversizedTexts()) << label;
      std::string expected;
      for (int i = 0; i < 100; ++i) expected += once.contents();
      EXPECT_TRUE(expected == file.contents()) << label;
    }
  }
}

}  // namespace
}  // namespace huva
