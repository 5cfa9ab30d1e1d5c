#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "client_run.h"

namespace huva::testing {

// A POV-Ray run: whether it started, its status and its output.
using PovrayRun = ClientRun;

// Runs POV-Ray with `args` in `workDir`, standard input closed.
PovrayRun runPovrayIn(const std::filesystem::path& workDir, const std::vector<std::string>& args);

// Renders `scene` (in `workDir`) at `width` x `height` without antialiasing
// or display into the PPM file `picture`.
PovrayRun renderPpm(const std::filesystem::path& workDir, const std::string& scene,
                    const std::string& picture, int width, int height);

// The lines of POV-Ray's output that report a parse warning or error.
std::string parseComplaints(const std::string& output);

}  // namespace huva::testing
