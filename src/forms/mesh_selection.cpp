/*
 * Chooses the mesh form by comparing the end of the output name with a small table; the first
 * match wins.
 */
#include "forms/mesh_selection.h"

namespace huva {
namespace {

struct MeshEnding {
  std::string_view ending;  // lower case
  MeshForm form;
};

constexpr MeshEnding MESH_ENDINGS[] = {
    {".glb", MeshForm::GLTF_BINARY}, {".ply", MeshForm::PLY_BINARY}, {".stl", MeshForm::STL_BINARY}};

bool endsWithFolded(std::string_view name, std::string_view ending) {
  // Without this check the subtraction below would wrap around for a short name.
  if (name.size() < ending.size()) return false;
  name.remove_prefix(name.size() - ending.size());
  for (std::size_t i = 0; i < ending.size(); ++i) {
    char c = name[i];
    // Only the name is folded, so "A.GLB" matches ".glb", but a capital in the table would never
    // match.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != ending[i]) return false;
  }
  return true;
}

}  // namespace

MeshForm meshFormOfName(std::string_view outputName) {
  for (const MeshEnding& e : MESH_ENDINGS) {
    if (endsWithFolded(outputName, e.ending)) return e.form;
  }
  return MeshForm::NONE;
}

}  // namespace huva
