// The Khronos glTF validator reads HUVA's .glb output: every example and
// every mode must give no error and no warning. Infos and hints do not fail
// a case but are printed with it. The validator (npm package gltf-validator,
// pinned in gltf/package.json) is part of what these tests check: when it is
// not installed they fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "client_run.h"
#include "mesh_case.h"
#include "run_program.h"

namespace huva::testing {
namespace {

struct ValidatorCase {
  std::string name;
  std::string dotFile;
  std::vector<std::string> options;
};

void PrintTo(const ValidatorCase& k, std::ostream* out) { *out << k.name; }

class ValidGltf : public ::testing::TestWithParam<ValidatorCase> {};

TEST_P(ValidGltf, NoErrorsNoWarnings) {
  const ValidatorCase& k = GetParam();
  for (const std::string& o : k.options) {
    if (o == "--compress" && !HUVA_COMPRESS) GTEST_SKIP() << "built without meshoptimizer";
  }
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(convert(dir.path(), dotFilePath(k.dotFile), k.options, "model.glb"));
  ClientRun run = runClientIn(dir.path(), HUVA_NODE,
                              {std::string(HUVA_GLTF_CHECK_DIR) + "/validate.js", "model.glb"});
  ASSERT_TRUE(run.started) << "node could not be run; install Node.js";
  std::printf("%s: %s", k.name.c_str(), run.output.c_str());
  ASSERT_NE(2, run.status) << run.output;
  EXPECT_EQ(0, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find(": 0 errors, 0 warnings,")) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    ExamplesAndModes, ValidGltf,
    ::testing::Values(ValidatorCase{"helix", "examples/helix.huv", {}},
                      ValidatorCase{"knot_closed", "examples/knot.huv", {"/c"}},
                      ValidatorCase{"tree_apart", "examples/tree.huv", {"/m"}},
                      ValidatorCase{"neuron", "examples/neuron.swc", {}},
                      ValidatorCase{"named", "examples/helix.huv", {"/n", "Helix"}},
                      ValidatorCase{"bridged", "render/modes.huv", {}},
                      ValidatorCase{"apart", "render/modes.huv", {"/m"}},
                      ValidatorCase{"closed", "render/modes.huv", {"/c"}},
                      ValidatorCase{"spheres_only", "render/modes.huv", {"/p"}},
                      ValidatorCase{"spheres_only_apart", "render/bridges.huv", {"/p", "/m"}},
                      ValidatorCase{"connectors_only", "render/modes.huv", {"/t"}},
                      ValidatorCase{"connectors_only_apart", "render/bridges.huv", {"/t", "/m"}},
                      ValidatorCase{"cylinders_only", "render/modes.huv", {"/c1"}},
                      ValidatorCase{"taper_big_first", "render/taper_big_first.huv", {}},
                      ValidatorCase{"taper_big_last", "render/taper_big_last.huv", {}},
                      ValidatorCase{"vertical", "render/vertical.huv", {}},
                      ValidatorCase{"axis_aligned", "render/axis_aligned.huv", {}},
                      ValidatorCase{"every_direction", "render/directions.huv", {"/m"}},
                      ValidatorCase{"strands_bridged", "render/bridges.huv", {}},
                      ValidatorCase{"strands_apart", "render/bridges.huv", {"/m"}},
                      ValidatorCase{"one_dot", "one_dot.huv", {}},
                      ValidatorCase{"one_dot_connectors_only", "one_dot.huv", {"/t"}},
                      ValidatorCase{"no_dots", "no_dots.huv", {}},
                      ValidatorCase{"degenerate_connectors", "degenerate.huv", {}},
                      ValidatorCase{"coarsest", "render/modes.huv", {"/r", "3"}},
                      ValidatorCase{"finest", "render/taper_big_first.huv", {"/r", "256"}},
                      // Quantized and meshopt-compressed: the validator checks the
                      // quantized accessors and the buffer views' layout (it does not
                      // decode the meshopt data; the page tests do).
                      ValidatorCase{"compressed", "examples/helix.huv", {"--compress"}},
                      ValidatorCase{"compressed_coloured_apart", "examples/tree.huv",
                                    {"--compress", "/e", "/m"}},
                      ValidatorCase{"compressed_neuron", "examples/neuron.swc", {"--compress"}},
                      ValidatorCase{"compressed_two_primitives", "long_coil.huv",
                                    {"--compress", "/r", "64"}},
                      ValidatorCase{"compressed_spheres_only", "render/modes.huv",
                                    {"--compress", "/p"}},
                      ValidatorCase{"compressed_no_dots", "no_dots.huv", {"--compress"}},
                      ValidatorCase{"text_options_ignored",
                                    "render/modes.huv",
                                    {"/s", "/d", "/b", "/sc", "/0", "/f", "10"}}),
    [](const auto& info) { return caseName(info.param.name); });

// The check fails where it should: the same file with one number of a
// POSITION maximum changed (a digit for another, so that every length
// stays) is reported with an error.
TEST(ValidGltfControl, NoticesAWrongMaximum) {
  TempDir dir;
  ASSERT_NO_FATAL_FAILURE(convert(dir.path(), dotFilePath("one_dot.huv"), {}, "model.glb"));
  std::string bytes = readFile(dir.path() / "model.glb");
  std::size_t at = bytes.find("\"max\":[");
  ASSERT_NE(std::string::npos, at);
  at = bytes.find_first_of("0123456789", at);
  ASSERT_NE(std::string::npos, at);
  bytes[at] = bytes[at] == '9' ? '8' : static_cast<char>(bytes[at] + 1);
  writeFile(dir.path() / "wrong.glb", bytes);
  ClientRun run = runClientIn(dir.path(), HUVA_NODE,
                              {std::string(HUVA_GLTF_CHECK_DIR) + "/validate.js", "wrong.glb"});
  ASSERT_TRUE(run.started);
  ASSERT_NE(2, run.status) << run.output;
  EXPECT_EQ(1, run.status) << run.output;
  EXPECT_NE(std::string::npos, run.output.find("ACCESSOR_MAX_MISMATCH")) << run.output;
}

}  // namespace
}  // namespace huva::testing
