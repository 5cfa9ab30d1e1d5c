#pragma once

// A file name in the tests' temporary folder that belongs to the running
// test of this process alone: ctest runs tests side by side (-j), and two
// suites may run at once, so no two tests may share a scratch file.
#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <unistd.h>

namespace huva::testing {

inline std::string scratchFile(std::string_view stem) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name =
      std::string(stem) + "-" + std::to_string(::getpid()) + "-" + test->test_suite_name() + "-" +
      test->name() + ".huv";
  std::replace(name.begin(), name.end(), '/', '_');
  return ::testing::TempDir() + "/" + name;
}

}  // namespace huva::testing
