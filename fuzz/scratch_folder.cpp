/*
 * Gives a harness a private folder and runs the converter inside it, in the same process, with the
 * console text kept in memory. A run switches the working folder of the whole process, so two runs
 * must not overlap. A failed requirement aborts, which skips destructors and leaves the folder on
 * disk.
 */
#include "scratch_folder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "driver/driver.h"

namespace fs = std::filesystem;

namespace huva::fuzz {
namespace {

fs::path makePrivateFolder() {
  fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "huva-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

// Runs the converter with the working folder set to `folder` and puts the
// previous one back afterwards.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  // Being a destructor, this restores the folder even when the run throws.
  ~WorkingFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

}  // namespace

ScratchFolder::ScratchFolder() : path_(makePrivateFolder()) {}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ignored);
}

void ScratchFolder::clear() const {
  for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
}

void ScratchFolder::writeFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchFolder::readFile(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  std::ostringstream bytes;
  // An empty file also gives an empty string; exists() tells it from a missing one.
  bytes << in.rdbuf();
  return bytes.str();
}

bool ScratchFolder::exists(const std::string& name) const {
  std::error_code ignored;
  return fs::exists(path_ / name, ignored);
}

std::vector<std::string> ScratchFolder::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order, and callers compare this list with a fixed one.
  std::sort(names.begin(), names.end());
  return names;
}

RunResult ScratchFolder::run(const std::vector<std::string>& args) const {
  OutputStream console = OutputStream::inMemory();
  RunResult result;
  {
    // The inner block ends the folder switch before the console text is collected.
    WorkingFolder inside(path_);
    result.status = runHuva(args, console);
  }
  console.flush();
  result.console = console.contents();
  return result;
}

void require(bool holds, std::string_view what) {
  if (holds) return;
  // A string_view need not end in a NUL, so the length is passed along.
  std::fprintf(stderr, "\nProperty violated: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace huva::fuzz
