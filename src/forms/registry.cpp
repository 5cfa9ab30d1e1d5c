/*
 * Keeps one constant table of output forms and finds entries in it by name, by switch letter or by
 * the ending of an output name. Each lookup walks the table from the top and returns the first
 * match, so the order of entries matters. Results point into the table itself and stay valid for
 * the whole run; callers make a writer through the entry's `make`.
 */
#include "forms/registry.h"

#include "text/case_blind.h"

namespace huva {

// Declared here so that the table can hold their addresses. Each must match the type of
// OutputForm::make and be defined in namespace huva, outside any unnamed namespace, or linking
// fails.
std::unique_ptr<SceneWriter> makePovrayLegacyWriter(const SceneSettings&, OutputStream&);
std::unique_ptr<SceneWriter> makePovray37Writer(const SceneSettings&, OutputStream&);
std::unique_ptr<SceneWriter> makeVividWriter(const SceneSettings&, OutputStream&);
std::unique_ptr<SceneWriter> makePolyrayWriter(const SceneSettings&, OutputStream&);
std::unique_ptr<SceneWriter> makeGltfBinaryWriter(const SceneSettings&, OutputStream&);
std::unique_ptr<SceneWriter> makePlyBinaryWriter(const SceneSettings&, OutputStream&);
std::unique_ptr<SceneWriter> makeStlBinaryWriter(const SceneSettings&, OutputStream&);
std::unique_ptr<SceneWriter> makeHtmlPageWriter(const SceneSettings&, OutputStream&);

namespace {

// The first entry is the default form. The last two flags: POV-Ray 3.7
// reads it (`povrayNames`), it colours strands (`coloursStrands`).
constexpr OutputForm FORMS[] = {
    {FORM_POVRAY_LEGACY, '\0', "", "", false, makePovrayLegacyWriter},
    {"vivid", 'v', "", "", false, makeVividWriter},
    {"polyray", 'x', "", "", false, makePolyrayWriter},
    {"povray37", 'u', "/u         --- generate POV-Ray 3.7 output instead of PoVRAY", "", false,
     makePovray37Writer, true, true},
    {"gltf-binary", '\0', "x.glb      --- an outfile so named: a binary glTF 2.0 mesh", ".glb",
     true, makeGltfBinaryWriter, false, true},
    {"ply-binary", '\0', "x.ply      --- an outfile so named: a binary PLY mesh", ".ply", true,
     makePlyBinaryWriter, false, true},
    {"stl-binary", '\0', "x.stl      --- an outfile so named: a binary STL mesh", ".stl", true,
     makeStlBinaryWriter},
    {"html-page", '\0', "x.html     --- an outfile so named: a web page that shows the mesh",
     ".html", true, makeHtmlPageWriter, false, true},
};

}  // namespace

std::span<const OutputForm> outputForms() { return FORMS; }

// The match is exact, case included. An unknown name falls back silently to the first entry, so a
// caller cannot tell it from the default.
const OutputForm& formNamed(std::string_view name) {
  for (const OutputForm& form : FORMS) {
    if (form.name == name) return form;
  }
  return FORMS[0];
}

const OutputForm* formWithLetter(char letter) {
  for (const OutputForm& form : FORMS) {
    // '\0' marks a form without a switch; without the first test, asking for '\0' would return the
    // first entry.
    if (form.letter != '\0' && form.letter == letter) return &form;
  }
  return nullptr;
}

const OutputForm* formForOutputName(std::string_view outputName) {
  for (const OutputForm& form : FORMS) {
    std::string_view list = form.extensions;
    while (!list.empty()) {
      std::size_t blank = list.find(' ');
      std::string_view ending = list.substr(0, blank);
      // Two blanks in a row give an empty ending, which is skipped because it would fit any name.
      // "MODEL.STL" matches ".stl".
      if (!ending.empty() && endsWithInAnyCase(outputName, ending)) return &form;
      // When no blank is left, the ending was the last one, and the empty list stops the loop.
      list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
    }
  }
  return nullptr;
}

}  // namespace huva
