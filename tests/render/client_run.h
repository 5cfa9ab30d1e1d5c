#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace huva::testing {

struct ClientRun {
  bool started = false;  // false when the program could not be run at all
  int status = -1;       // exit status, or -1 if it did not exit normally
  std::string output;    // standard output and standard error together
};

// Runs `program` (found on PATH) with `args` in `workDir`, standard input
// closed. With `systemBinFirst`, /usr/bin and /bin stand first on its PATH,
// so that a program that starts the first python3 it finds gets the
// system's, with the system's packages.
ClientRun runClientIn(const std::filesystem::path& workDir, const std::string& program,
                      const std::vector<std::string>& args, bool systemBinFirst = false);

// The last `lines` lines of `text`, to show why a client failed.
std::string lastLines(const std::string& text, int lines);

}  // namespace huva::testing
