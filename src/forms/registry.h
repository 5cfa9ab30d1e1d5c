#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "output/output_stream.h"
#include "scene/scene_settings.h"
#include "scene/scene_writer.h"

namespace huva {

// One output form: what chooses it and how its writer is made. Adding a form
// is one writer file and one line in the table of registry.cpp.
struct OutputForm {
  std::string_view name;        // the form's key, as SceneSettings::form holds it
  char letter;                  // the switch that chooses it (/u), or '\0'
  std::string_view helpLine;    // its line in the help after the usage screen, or empty
  std::string_view extensions;  // output name endings that choose it (".glb"), blank-separated
  bool binary;                  // writes bytes, not text
  std::unique_ptr<SceneWriter> (*make)(const SceneSettings& settings, OutputStream& out);
  // POV-Ray 3.7 reads it: the object name must be one it can declare
  // (forms/povray_names.h).
  bool povrayNames = false;
  // It gives each strand its colour under /e.
  bool coloursStrands = false;
};

// Every form, in the order the help lists them.
std::span<const OutputForm> outputForms();

// The form called `name`; the default form when there is none of that name.
const OutputForm& formNamed(std::string_view name);
// The form whose switch is `letter` (lower case), or nullptr.
const OutputForm* formWithLetter(char letter);
// The form that an output name's ending chooses (in any case), or nullptr
// when the name keeps the form the switches chose.
const OutputForm* formForOutputName(std::string_view outputName);

}  // namespace huva
