#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace huva::testing {

// A dot file of the tests: "examples/NAME" (the shipped examples),
// "render/NAME" (the render tests' dot files) or NAME under tests/clients/dots.
std::filesystem::path dotFilePath(const std::string& name);

// Converts the dot file `source` with `options` into `output` in `dir`,
// quietly, and expects status 0.
void convert(const std::filesystem::path& dir, const std::filesystem::path& source,
             std::vector<std::string> options, const std::string& output);

// A copy of the dot file's text with every radius multiplied by `factor`;
// every other line stays as it is.
std::string withRadiiScaled(const std::string& dots, double factor);

// A copy of the dot file's text with the sign of every z coordinate turned
// (its text gains or loses a leading '-'); every other line stays as it is.
std::string withZNegated(const std::string& dots);

// A name for a test case made of letters, digits and '_'.
std::string caseName(const std::string& name);

}  // namespace huva::testing
