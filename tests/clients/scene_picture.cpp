/*
 * Renders a model with POV-Ray on a green background and reads the result by colour. The
 * background statement of the converted scene is swapped in its text before rendering; afterwards
 * isGreen separates background from model, and both the silhouette and the brightness are built on
 * it.
 */
#include "scene_picture.h"

#include <gtest/gtest.h>

#include "mesh_case.h"
#include "povray_run.h"
#include "run_program.h"

namespace huva::testing {

namespace {
// Must match the generated scene's text exactly, since it is searched for as a string.
const std::string SCENE_BACKGROUND = "background { color rgb <0.85, 0.87, 0.9> }";
}

void renderSceneOnGreen(const std::filesystem::path& dir, const std::filesystem::path& dots,
                        const std::vector<std::string>& options, int width, int height,
                        std::optional<Picture>& picture) {
  std::vector<std::string> scene = options;
  scene.push_back("/w");
  ASSERT_NO_FATAL_FAILURE(convert(dir, dots, scene, "scene.pov"));
  std::string text = readFile(dir / "scene.pov");
  const std::size_t at = text.find(SCENE_BACKGROUND);
  ASSERT_NE(std::string::npos, at) << "the scene's background has changed";
  text.replace(at, SCENE_BACKGROUND.size(), "background { color rgb <0, 1, 0> }");
  writeFile(dir / "scene.pov", text);
  PovrayRun povray = renderPpm(dir, "scene.pov", "povray.ppm", width, height);
  ASSERT_TRUE(povray.started) << "povray could not be run; install it (apt-get install povray)";
  ASSERT_EQ(0, povray.status) << povray.output;
  ASSERT_EQ("", parseComplaints(povray.output));
  picture = decodePpm(readFile(dir / "povray.ppm"));
  ASSERT_TRUE(picture) << "POV-Ray's picture is missing or unreadable";
}

bool isGreen(const Picture& p, std::size_t pixel) {
  // The channels are chars, which may be signed: without the cast a stored 255 could compare as
  // -1.
  return p.rgb[3 * pixel] == 0 && static_cast<unsigned char>(p.rgb[3 * pixel + 1]) == 255 &&
         p.rgb[3 * pixel + 2] == 0;
}

Picture silhouetteOnGreen(const Picture& p) {
  Picture s = p;
  for (std::size_t i = 0; i < s.rgb.size() / 3; ++i) {
    const char v = isGreen(p, i) ? 0 : static_cast<char>(255);
    s.rgb[3 * i] = s.rgb[3 * i + 1] = s.rgb[3 * i + 2] = v;
  }
  return s;
}

double meanBrightnessOnGreen(const Picture& p) {
  double sum = 0.0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < p.rgb.size() / 3; ++i) {
    if (isGreen(p, i)) continue;
    for (int c = 0; c < 3; ++c) sum += static_cast<unsigned char>(p.rgb[3 * i + c]);
    ++count;
  }
  // Each counted pixel added three channels, hence the 3. A picture that is green all over gives 0
  // and no division by zero.
  return count == 0 ? 0.0 : sum / (3.0 * static_cast<double>(count));
}

}  // namespace huva::testing
