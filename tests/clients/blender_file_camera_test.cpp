// A .glb opened in Blender as it is: the glTF importer at its default
// settings, the render made with the file's own camera and lights. It must
// show what POV-Ray's complete scene (/w) of the same dots shows: the same
// silhouette, mirrored (glTF's frame is right-handed, POV-Ray's left-handed),
// lit at least half as brightly on average over the model's pixels.
//
// Both pictures mark the pixels the model does not cover pure green: POV-Ray's
// scene gets a green background in place of its own, Blender's render a
// transparent film that the script paints green.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client_run.h"
#include "mesh_case.h"
#include "picture.h"
#include "scene_picture.h"
#include "run_program.h"
#include "silhouette.h"

namespace fs = std::filesystem;

namespace huva::testing {
namespace {

constexpr int WIDTH = 320, HEIGHT = 240;  // the file camera's 4:3
constexpr double SILHOUETTE_SHARE = 0.02;
constexpr double LEAST_BRIGHTNESS_SHARE = 0.5;

struct Seen {
  Overlap overlap;
  double povrayBrightness = 0.0;
  double blenderBrightness = 0.0;
};

// Renders the /w scene of `dotFile` with POV-Ray and its .glb with Blender;
// `alter` may change the .glb's bytes before Blender reads them.
void see(const std::string& dotFile, const std::vector<std::string>& options, Seen& seen,
         void (*alter)(std::string&) = nullptr) {
  TempDir dir;
  const fs::path dots = dotFilePath(dotFile);
  std::optional<Picture> traced;
  ASSERT_NO_FATAL_FAILURE(renderSceneOnGreen(dir.path(), dots, options, WIDTH, HEIGHT, traced));

  std::vector<std::string> mesh = options;
  mesh.insert(mesh.end(), {"/r", "64"});
  ASSERT_NO_FATAL_FAILURE(convert(dir.path(), dots, mesh, "model.glb"));
  if (alter != nullptr) {
    std::string bytes = readFile(dir.path() / "model.glb");
    alter(bytes);
    writeFile(dir.path() / "model.glb", bytes);
  }

  ClientRun blender = runClientIn(dir.path(), HUVA_BLENDER,
                                  {"-b", "--factory-startup", "--python-exit-code", "1", "-P",
                                   HUVA_FILE_CAMERA_SCRIPT, "--", "model.glb", "blender.ppm"},
                                  true);
  ASSERT_TRUE(blender.started) << "blender could not be run; install it (apt-get install blender)";
  ASSERT_EQ(0, blender.status) << lastLines(blender.output, 30);
  std::optional<Picture> imported = decodePpm(readFile(dir.path() / "blender.ppm"));
  ASSERT_TRUE(imported) << "Blender's picture is missing or unreadable";
  ASSERT_EQ(traced->rgb.size(), imported->rgb.size());
  seen.overlap = compareSilhouettes(mirrored(silhouetteOnGreen(*imported)), silhouetteOnGreen(*traced));
  seen.povrayBrightness = meanBrightnessOnGreen(*traced);
  seen.blenderBrightness = meanBrightnessOnGreen(*imported);
  std::printf("%s: %zu of %zu covered pixels differ (%.3f%%); brightness %.1f in Blender, %.1f "
              "in POV-Ray\n",
              dotFile.c_str(), seen.overlap.differing, seen.overlap.coveredByEither,
              100.0 * seen.overlap.share(), seen.blenderBrightness, seen.povrayBrightness);
}

struct FileCameraCase {
  const char* name;
  const char* dotFile;
  std::vector<std::string> options;
};

void PrintTo(const FileCameraCase& k, std::ostream* out) { *out << k.name; }

class OpensAsTheScene : public ::testing::TestWithParam<FileCameraCase> {};

TEST_P(OpensAsTheScene, SameViewAndLitAsBrightly) {
  const FileCameraCase& k = GetParam();
  Seen seen;
  ASSERT_NO_FATAL_FAILURE(see(k.dotFile, k.options, seen));
  EXPECT_GT(seen.overlap.coveredByB, 0.02 * WIDTH * HEIGHT) << "POV-Ray shows too little";
  EXPECT_LE(seen.overlap.share(), SILHOUETTE_SHARE);
  EXPECT_GE(seen.blenderBrightness, LEAST_BRIGHTNESS_SHARE * seen.povrayBrightness);
}

const FileCameraCase CASES[] = {
    {"helix", "examples/helix.huv", {}},
    {"knot_closed", "examples/knot.huv", {"/c"}},
    {"tree_apart_coloured", "examples/tree.huv", {"/m", "/e"}},
    {"vertical", "render/vertical.huv", {}},
};

INSTANTIATE_TEST_SUITE_P(Examples, OpensAsTheScene, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// The comparisons see a fault: the 3-lux light the file once held leaves
// the model dark, and a camera turned half a turn about the vertical shows
// another silhouette.
TEST(OpensAsTheSceneControl, NoticesADimLight) {
  Seen seen;
  ASSERT_NO_FATAL_FAILURE(see("examples/helix.huv", {}, seen, [](std::string& glb) {
    for (std::size_t at; (at = glb.find("\"intensity\":683")) != std::string::npos;) {
      glb.replace(at, 15, "\"intensity\":  3");  // the same length: the chunk stays valid
    }
  }));
  EXPECT_LT(seen.blenderBrightness, LEAST_BRIGHTNESS_SHARE * seen.povrayBrightness);
}

TEST(OpensAsTheSceneControl, NoticesAnotherView) {
  Seen seen;
  ASSERT_NO_FATAL_FAILURE(see("examples/helix.huv", {}, seen, [](std::string& glb) {
    // The camera's rotation (x, y, z, w) turned by half a turn about the
    // camera's own up axis: (x, y, z, w) * (0, 1, 0, 0).
    const std::string key = "\"rotation\":[";
    const std::size_t at = glb.find(key);
    ASSERT_NE(std::string::npos, at);
    const std::size_t end = glb.find(']', at);
    double q[4];
    ASSERT_EQ(4, std::sscanf(glb.c_str() + at + key.size(), "%lf,%lf,%lf,%lf", &q[0], &q[1],
                             &q[2], &q[3]));
    const double turned[4] = {-q[2], q[3], q[0], -q[1]};
    char text[160];
    std::snprintf(text, sizeof text, "%.6f,%.6f,%.6f,%.6f", turned[0], turned[1], turned[2],
                  turned[3]);
    std::string replacement = text;
    const std::size_t length = end - (at + key.size());
    ASSERT_LE(replacement.size(), length);
    replacement.append(length - replacement.size(), ' ');
    glb.replace(at + key.size(), length, replacement);
  }));
  EXPECT_GT(seen.overlap.share(), 0.1);
}

}  // namespace
}  // namespace huva::testing
