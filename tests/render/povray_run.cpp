/*
 * Builds POV-Ray command lines for the render tests and filters what the program prints. renderPpm
 * turns its arguments into switches for runPovrayIn, which hands them to runClientIn.
 */
#include "povray_run.h"

#include <sstream>

namespace huva::testing {

PovrayRun runPovrayIn(const std::filesystem::path& workDir, const std::vector<std::string>& args) {
  return runClientIn(workDir, HUVA_POVRAY, args);
}

PovrayRun renderPpm(const std::filesystem::path& workDir, const std::string& scene,
                    const std::string& picture, int width, int height) {
  return runPovrayIn(workDir, {"+I" + scene, "+O" + picture, "+FP", "+W" + std::to_string(width),
                               "+H" + std::to_string(height), "-A", "-D"});
}

std::string parseComplaints(const std::string& output) {
  std::istringstream lines(output);
  std::string line, found;
  while (std::getline(lines, line)) {
    // Just the line with the marker is kept; an empty result means no complaint was found.
    if (line.find("Parse Warning") != std::string::npos ||
        line.find("Parse Error") != std::string::npos) {
      found += line + "\n";
    }
  }
  return found;
}

}  // namespace huva::testing
