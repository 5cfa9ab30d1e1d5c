#pragma once

#include <string>
#include <string_view>

namespace huva {

// A model that a form cannot write as asked, found by its writer (a mesh
// beyond its format's limits, a failed write of a later run of the file):
// the text for the console. Like every failure, it leaves no scene file.
struct FormRefusal {
  std::string message;
};

inline constexpr std::string_view WRITE_ERROR_TEXT =
    "\nError writing output file\nProgram aborting\n";

}  // namespace huva
