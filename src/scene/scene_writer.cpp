/*
 * Picks the writer for the chosen output form. The mesh form is looked at first, so the dialect
 * counts only when no mesh is asked for.
 */
#include "scene/scene_writer.h"

#include "forms/mesh_writer.h"

namespace huva {

std::unique_ptr<SceneWriter> makeSceneWriter(const SceneSettings& settings, OutputStream& out) {
  switch (settings.mesh) {
    case MeshForm::GLTF_BINARY:
      return makeGltfBinaryWriter(settings, out);
    case MeshForm::PLY_BINARY:
      return makePlyBinaryWriter(settings, out);
    case MeshForm::STL_BINARY:
      return makeStlBinaryWriter(settings, out);
    case MeshForm::NONE:
      break;
  }
  switch (settings.dialect) {
    case Dialect::VIVID:
      return makeVividWriter(settings, out);
    case Dialect::POLYRAY:
      return makePolyrayWriter(settings, out);
    case Dialect::POVRAY37:
      return makePovray37Writer(settings, out);
    // Legacy POV-Ray leaves the switch for the final return, which so also ends the function for a
    // value outside the enum.
    case Dialect::POVRAY:
      break;
  }
  return makePovrayWriter(settings, out);
}

}  // namespace huva
