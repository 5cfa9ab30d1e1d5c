#pragma once

#include <string_view>

#include "scene/scene_settings.h"

namespace huva {

// The mesh form an output name asks for by its ending, in any case: .glb,
// .ply or .stl; NONE for every other name, which keeps the text forms.
MeshForm meshFormOfName(std::string_view outputName);

}  // namespace huva
