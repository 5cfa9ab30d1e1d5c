#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/dot_point.h"
#include "scene/palette.h"

namespace huva {

// The form every output name gets unless a switch or its ending chooses another.
inline constexpr std::string_view FORM_POVRAY_LEGACY = "povray";

// The name of the object a scene declares unless /n names another.
inline constexpr std::string_view DEFAULT_OBJECT_NAME = "YourThing";

// Decimals of every number unless /0 ... /10 says otherwise.
inline constexpr int DEFAULT_PRECISION = 6;

// Segments around every circle of a mesh unless /r says otherwise.
inline constexpr int DEFAULT_FINENESS = 24;

// Everything the command line decides about the scene and its console lines.
struct SceneSettings {
  bool optimizedSpheres = false;               // /s: plain spheres instead of quadrics
  bool noDeclarations = false;                 // /d: leave out the declarations
  bool closeChain = false;                     // /c: connect the last dot to the first
  bool multipleComposites = false;             // /m: strands stand apart, unbridged
  bool spheresOnly = false;                    // /p
  bool connectorsOnly = false;                 // /t
  bool boundingSummary = false;                // /b: a comment with the bounding box
  bool cylindersOnly = false;                  // /c1
  bool pretextureTransforms = false;           // /sc
  bool quiet = false;                          // /^: fewer console lines
  bool wholeScene = false;                     // /w: a complete POV-Ray 3.7 scene (implies /u)
  bool strandColours = false;                  // /e: a colour per strand
  bool mergeGroups = false;                    // /j: merge instead of union
  std::string_view form = FORM_POVRAY_LEGACY;  // the output form's key (forms/registry.h)
  int precision = DEFAULT_PRECISION;           // decimals of every number, 0 to 10
  double fudgePercent = 0.0;                   // /f: bounding radius enlargement
  std::string objectName = std::string(DEFAULT_OBJECT_NAME);
  int fineness = DEFAULT_FINENESS;  // /r: segments around every circle of a mesh
  DotSizes sizes;                   // --scale, --min-radius
  bool compressMesh = false;        // --compress: a quantized, meshopt-compressed .glb
  // The colour key of each strand under /e; when empty, a strand's number.
  StrandColourKeys strandColourKeys;
  // What each strand is, in strand order, for the forms that name their
  // strands (a mesh node "YourThing_axon_2"): a converted input's section
  // type or chain, numbered where several strands share it. Empty for a dot
  // file, whose strands are named by their numbers.
  std::vector<std::string> strandLabels;
};

// The colour key of the strand numbered `strandNumber` (1 for the first).
inline std::int64_t strandColourKey(const SceneSettings& s, std::int64_t strandNumber) {
  return s.strandColourKeys ? s.strandColourKeys(strandNumber) : strandNumber;
}

// The label of the strand numbered `strandNumber` (1 for the first): its
// own, or its number.
inline std::string strandLabel(const SceneSettings& s, std::int64_t strandNumber) {
  if (strandNumber >= 1 && static_cast<std::uint64_t>(strandNumber) <= s.strandLabels.size()) {
    return s.strandLabels[static_cast<std::size_t>(strandNumber - 1)];
  }
  return std::to_string(strandNumber);
}

}  // namespace huva
