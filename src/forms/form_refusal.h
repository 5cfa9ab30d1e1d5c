#pragma once

#include <string>
#include <string_view>

namespace huva {

// A model that a form cannot write as asked, found by its writer (a mesh
// beyond its format's limits, a failed write of a later run of the file):
// the text for the console, and whether the output file is to be removed
// because nothing of it was written.
struct FormRefusal {
  std::string message;
  bool removeOutput = true;
};

inline constexpr std::string_view WRITE_ERROR_TEXT =
    "\nError writing output file\nProgram aborting\n";

}  // namespace huva
