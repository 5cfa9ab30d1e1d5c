#pragma once

// Everything a folder holds, to show that a run created, removed or changed
// nothing in it.
#include <filesystem>
#include <map>
#include <string>

#include "run_program.h"

namespace huva::testing {

// Each entry under `root` by its relative path: "file:" and the bytes of a
// regular file, "link:" and the target of a symbolic link, "folder" for a
// folder.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink()) {
      entries[name] = "link:" + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "folder";
    } else {
      entries[name] = "file:" + readFile(entry.path());
    }
  }
  return entries;
}

}  // namespace huva::testing
