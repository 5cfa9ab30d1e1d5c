#pragma once

// A file in the tests' temporary folder that belongs to the running test of
// this process alone, removed when the object goes: ctest runs tests side by
// side (-j), and two suites may run at once, so no two tests may share a
// scratch file, and a run leaves none behind.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <unistd.h>

namespace huva::testing {

class ScratchFile {
 public:
  explicit ScratchFile(std::string_view stem) {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(stem) + "-" + std::to_string(::getpid()) + "-" +
                       test->test_suite_name() + "-" + test->name() + ".huv";
    std::replace(name.begin(), name.end(), '/', '_');
    path_ = ::testing::TempDir() + "/" + name;
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& path() const { return path_; }

  // What the file holds now; empty when it cannot be read.
  std::string contents() const {
    std::string bytes;
    if (std::FILE* file = std::fopen(path_.c_str(), "rb")) {
      char chunk[1 << 16];
      std::size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
      std::fclose(file);
    }
    return bytes;
  }

 private:
  std::string path_;
};

}  // namespace huva::testing
