#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "output/output_stream.h"

namespace huva::fuzz {

// What one run of the converter left behind.
struct RunResult {
  int status = -1;
  std::string console;
};

// A private folder in which the converter runs. Fuzzed names can only reach
// files inside it: the harnesses never hand on a name that holds a '/'.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

  // Empties the folder.
  void clear() const;
  void writeFile(const std::string& name, std::string_view bytes) const;
  // The bytes of the file `name`; empty when it does not exist.
  std::string readFile(const std::string& name) const;
  bool exists(const std::string& name) const;
  // The names of everything in the folder, sorted.
  std::vector<std::string> entries() const;

  // Runs one whole conversion with `args` as if started in this folder.
  RunResult run(const std::vector<std::string>& args) const;

 private:
  std::filesystem::path path_;
};

// Stops the fuzzer with `what` as the finding when `holds` is false.
void require(bool holds, std::string_view what);

}  // namespace huva::fuzz
