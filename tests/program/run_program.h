#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace huva::testing {

struct ProgramRun {
  int status = -1;     // exit status, or -1 if the program did not exit normally
  std::string output;  // everything written to standard output
};

// Runs the built huva binary with `args` in the folder `workDir`, standard
// input closed and standard output captured.
ProgramRun runHuvaIn(const std::filesystem::path& workDir, const std::vector<std::string>& args);

// A fresh, empty temporary folder, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace huva::testing
