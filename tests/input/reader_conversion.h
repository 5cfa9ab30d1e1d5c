#pragma once

// What a reader of a converted input (PDB, mmCIF, SWC) made of a text held
// in memory, for the readers' tests.
#include <string>

#include "input/converted_input.h"
#include "input/string_line_source.h"

namespace huva {

struct Conversion {
  bool ok = false;  // whether the reader took the text
  ConvertedInput model;
  ConversionProblems problems;
};

// Runs `read(source, model, problems)` over `text`: the reader with its name
// and options bound, as each test calls it.
template <class Reader>
Conversion convertText(const std::string& text, Reader read) {
  StringLineSource in(text);
  Conversion c;
  c.ok = read(in, c.model, c.problems);
  return c;
}

}  // namespace huva
