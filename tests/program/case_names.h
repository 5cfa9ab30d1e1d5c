#pragma once

// Test names for tables of cases, made of each case's description.
#include <cctype>
#include <string>

namespace huva::testing {

// `what` with every character that is not a letter or a digit made '_'.
inline std::string nameOf(const char* what) {
  std::string name;
  for (const char* p = what; *p != '\0'; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

// For INSTANTIATE_TEST_SUITE_P over cases with a `what` member.
inline const auto nameOfCase = [](const auto& info) { return nameOf(info.param.what); };

}  // namespace huva::testing
