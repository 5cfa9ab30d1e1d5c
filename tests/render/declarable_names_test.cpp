// The names the /u form accepts and refuses, put to POV-Ray 3.7 itself:
// every accepted name is declared and used by a scene that renders cleanly;
// the refused ones, among them a sample of the reserved words, are words
// POV-Ray 3.7 refuses to declare.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "forms/povray_names.h"
#include "povray_run.h"
#include "run_program.h"

namespace fs = std::filesystem;

namespace huva::testing {
namespace {

const char* const TWO_DOTS = "0 0 0 1\n3 0 0 1\n";

TEST(DeclarableNames, EveryAcceptedNameRendersInAScene) {
  const std::vector<std::string> names = {
      "Sphere", "_thing", "_", "Thing_2", "sphere2", "image_width", std::string(255, 'A')};
  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", TWO_DOTS);
  std::string scene =
      "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n"
      "camera { location <1.5, 2, -10> look_at <1.5, 0, 0> }\n"
      "light_source { <-10, 10, -10> color rgb 1 }\n";
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string model = std::to_string(i);
    model.insert(0, 1, 'm').append(".inc");
    ProgramRun run = runHuvaIn(dir.path(), {"/^", "/u", "/n", names[i], "/o", model});
    ASSERT_EQ(0, run.status) << names[i] << run.output;
    scene += "#include \"" + model + "\"\nobject { " + names[i] + " }\n";
  }
  writeFile(dir.path() / "scene.pov", scene);
  PovrayRun render = renderPpm(dir.path(), "scene.pov", "scene.ppm", 32, 24);
  ASSERT_TRUE(render.started) << "povray could not be run; install it (apt-get install povray)";
  EXPECT_EQ(0, render.status) << render.output;
  EXPECT_EQ("", parseComplaints(render.output));
}

// Each word in a scene of its own, all at once.
TEST(DeclarableNames, RefusedNamesArePovraysOwnRefusals) {
  std::vector<std::string> names = {"sphere",
                                    "x",
                                    "t",
                                    "pi",
                                    "yes",
                                    "version",
                                    "declare",
                                    "object",
                                    "clock",
                                    "mesh2",
                                    std::string(256, 'A')};
  const auto words = povrayReservedWords();
  for (std::size_t i = 0; i < words.size(); i += 20) names.emplace_back(words[i]);

  TempDir dir;
  writeFile(dir.path() / "HUVA.HUV", TWO_DOTS);
  std::vector<PovrayRun> runs(names.size());
  std::vector<std::thread> povrays;
  for (std::size_t i = 0; i < names.size(); ++i) {
    ProgramRun huva = runHuvaIn(dir.path(), {"/^", "/u", "/n", names[i]});
    EXPECT_EQ(1, huva.status) << names[i];
    const fs::path folder = dir.path() / std::to_string(i);
    fs::create_directory(folder);
    writeFile(folder / "scene.pov", "#version 3.7;\n#declare " + names[i] + " = sphere { 0, 1 }\n");
    povrays.emplace_back(
        [&runs, folder, i] { runs[i] = renderPpm(folder, "scene.pov", "scene.ppm", 8, 8); });
  }
  for (std::thread& povray : povrays) povray.join();
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(runs[i].started) << "povray could not be run; install it (apt-get install povray)";
    EXPECT_NE(0, runs[i].status) << names[i] << " is declared by POV-Ray";
  }
  // The control: the same scene with a declarable name renders.
  writeFile(dir.path() / "scene.pov", "#version 3.7;\n#declare Sphere = sphere { 0, 1 }\n");
  EXPECT_EQ(0, renderPpm(dir.path(), "scene.pov", "scene.ppm", 8, 8).status);
}

}  // namespace
}  // namespace huva::testing
