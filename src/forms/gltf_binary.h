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
// writer tells it the .glb's size and the model's view once they are known,
// before any byte is written (it may refuse the model then), and lets it
// write what comes before the .glb's first byte.
class GlbCarrier {
 public:
  virtual ~GlbCarrier() = default;
  // Throws FormRefusal when the file would not fit its limits. `view` is
  // null for a model that holds no triangle.
  virtual void prepare(std::uint64_t glbBytes, const SceneView* view) = 0;
  // Just before the .glb's first byte.
  virtual void begin() = 0;
};

// A .glb writer whose bytes go to `out`; `carrier` (may be null) is told as
// above.
std::unique_ptr<SceneWriter> makeGltfBinaryWriter(const SceneSettings& settings,
                                                  OutputStream& out, GlbCarrier* carrier);

}  // namespace huva
