#include "scene/scene_writer.h"

namespace huva {

std::unique_ptr<SceneWriter> makeSceneWriter(const SceneSettings& settings, OutputStream& out) {
  switch (settings.dialect) {
    case Dialect::VIVID:
      return makeVividWriter(settings, out);
    case Dialect::POLYRAY:
      return makePolyrayWriter(settings, out);
    case Dialect::POVRAY37:
      return makePovray37Writer(settings, out);
    case Dialect::POVRAY:
      break;
  }
  return makePovrayWriter(settings, out);
}

}  // namespace huva
