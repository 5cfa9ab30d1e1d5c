#pragma once

#include <string>

#include "connectors/dialect.h"

namespace huva {

// A mesh form, chosen by the output name, instead of a scene dialect.
enum class MeshForm { NONE, GLTF_BINARY, PLY_BINARY, STL_BINARY };

// Everything the command line decides about the scene and its console lines.
struct SceneSettings {
  bool optimizedSpheres = false;      // /s: plain spheres instead of quadrics
  bool noDeclarations = false;        // /d: leave out the declarations
  bool closeChain = false;            // /c: connect the last dot to the first
  bool multipleComposites = false;    // /m: strands stand apart, unbridged
  bool spheresOnly = false;           // /p
  bool connectorsOnly = false;        // /t
  bool boundingSummary = false;       // /b: a comment with the bounding box
  bool cylindersOnly = false;         // /c1
  bool pretextureTransforms = false;  // /sc
  bool quiet = false;                 // /^: fewer console lines
  Dialect dialect = Dialect::POVRAY;
  int precision = 6;                  // decimals of every number, 0 to 10
  double fudgePercent = 0.0;          // /f: bounding radius enlargement
  std::string objectName = "YourThing";
  MeshForm mesh = MeshForm::NONE;
  int fineness = 24;                  // /r: segments around every circle of a mesh
};

}  // namespace huva
