/*
 * Prepares the input and output of mesh tests: a dot file's name becomes a path, convert runs the
 * program on a copy of that file in the test's own directory, and two text edits derive scaled or
 * mirrored models from a dot file. The edits work line by line and pass on whatever is not a plain
 * dot line.
 */
#include "mesh_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "run_program.h"

namespace fs = std::filesystem;

namespace huva::testing {

fs::path dotFilePath(const std::string& name) {
  if (name.rfind("examples/", 0) == 0) return fs::path(HUVA_EXAMPLES_DIR) / name.substr(9);
  if (name.rfind("render/", 0) == 0) return fs::path(HUVA_RENDER_DOTS_DIR) / name.substr(7);
  return fs::path(HUVA_CLIENT_DOTS_DIR) / name;
}

// Returns void because a failing ASSERT_* leaves the function by a plain return; callers notice it
// with ASSERT_NO_FATAL_FAILURE.
void convert(const fs::path& dir, const fs::path& source, std::vector<std::string> options,
             const std::string& output) {
  ASSERT_TRUE(fs::exists(source)) << source;
  // The source's own extension: a .swc or .pdb file is converted by its kind.
  const fs::path input = dir / ("dots-" + output + source.extension().string());
  fs::copy_file(source, input, fs::copy_options::overwrite_existing);
  options.insert(options.end(), {"/i", input.filename().string(), "/o", output, "/^"});
  ProgramRun run = runHuvaIn(dir, options);
  ASSERT_EQ(0, run.status) << run.output;
  ASSERT_TRUE(fs::exists(dir / output)) << output << " was not written";
}

std::string withRadiiScaled(const std::string& dots, double factor) {
  std::istringstream lines(dots);
  std::string line, result;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string x, y, z, r, more;
    // A dot line has exactly four fields and no ';'. With a fifth field the second read succeeds
    // and the line is kept as it is.
    if (line.find(';') == std::string::npos && (fields >> x >> y >> z >> r) && !(fields >> more)) {
      char radius[64];
      // 17 significant digits are enough to read back the same double.
      std::snprintf(radius, sizeof radius, "%.17g", std::strtod(r.c_str(), nullptr) * factor);
      line = x + " " + y + " " + z + " " + radius;
    }
    result += line + "\n";
  }
  return result;
}

std::string withZNegated(const std::string& dots) {
  std::istringstream lines(dots);
  std::string line, result;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string x, y, z, r, more;
    if (line.find(';') == std::string::npos && (fields >> x >> y >> z >> r) && !(fields >> more)) {
      // Edits the text and not the number, so no digit is rounded: -1.5 becomes 1.5 and 2 becomes
      // -2.
      z = z[0] == '-' ? z.substr(1) : "-" + z;
      line = x + " " + y + " " + z + " " + r;
    }
    result += line + "\n";
  }
  return result;
}

std::string caseName(const std::string& name) {
  std::string shown = name;
  std::replace_if(
      shown.begin(), shown.end(),
      [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return shown;
}

}  // namespace huva::testing
