#pragma once

#include <cstdint>
#include <memory>

#include "output/output_stream.h"
#include "scene/scene_settings.h"
#include "scene/scene_writer.h"

namespace huva {

// The complete POV-Ray scene's view of a model (/w), in the model's own
// numbers: where the camera looks, from which side, and how far back it
// stands for a picture of any aspect. A .glb's camera holds it for a 4:3
// picture; the page frames it for its window.
struct SceneView {
  double target[3] = {0, 0, 0};  // the look_at point
  double view[3] = {0, 0, 1};    // unit, from the camera towards the target
  double up[3] = {0, 1, 0};      // unit, the picture's up
  double nearDepth = 0.0;        // half the model's depth along the view
  double widthReach = 0.0;       // the distance its width needs at aspect 1
  double heightReach = 0.0;      // the distance its height needs
  double reach = 0.0;            // half the diagonal of its box
  double verticalField = 0.0;    // radians

  // From the target, for a picture `aspect` (width / height) wide.
  double distanceFor(double aspect) const {
    const double across = widthReach / aspect;
    return nearDepth + (across > heightReach ? across : heightReach);
  }
};

// A form whose file carries a .glb inside its own bytes (the page). The .glb
// writer asks it to check the whole file's size, once the .glb's is known
// and before any byte is written, and lets it write what comes first.
class GlbCarrier {
 public:
  virtual ~GlbCarrier() = default;
  // Throws FormRefusal when a .glb of `glbBytes` makes the file too large.
  virtual void checkSize(std::uint64_t glbBytes) = 0;
  // Just before the .glb's first byte; `view` is null for a model that
  // holds no triangle.
  virtual void begin(std::uint64_t glbBytes, const SceneView* view) = 0;
};

// A .glb writer whose bytes go to `out`; `carrier` (may be null) is told as
// above.
std::unique_ptr<SceneWriter> makeGltfBinaryWriter(const SceneSettings& settings,
                                                  OutputStream& out, GlbCarrier* carrier);

}  // namespace huva
