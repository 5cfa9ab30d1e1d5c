#pragma once

#include <cstddef>
#include <string_view>

namespace huva {

// Case-blind comparisons of ASCII text: only 'A' to 'Z' have another case,
// whatever the locale; every other byte matches only itself.

constexpr char lowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsInAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerCase(a[i]) != lowerCase(b[i])) return false;
  }
  return true;
}

constexpr bool endsWithInAnyCase(std::string_view name, std::string_view ending) {
  return name.size() >= ending.size() &&
         equalsInAnyCase(name.substr(name.size() - ending.size()), ending);
}

}  // namespace huva
