/*
 * Runs the built program in a chosen folder and gives tests a temporary folder and whole-file byte
 * access around each run.
 */
#include "run_program.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

#include "subprocess.h"

namespace huva::testing {

ProgramRun runHuvaIn(const std::filesystem::path& workDir, const std::vector<std::string>& args) {
  const Spawned ended = spawnAndWait({.program = HUVA_BINARY, .args = args, .workDir = workDir});
  if (!ended.started) throw std::runtime_error(std::string("cannot start ") + HUVA_BINARY);
  return {ended.status, ended.output};
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "huva-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in pattern, so path_ is set only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error_code, a failed removal does not throw out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as "", just like an empty one.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  // Opening truncates an existing file in place, keeping its permission bits.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace huva::testing
