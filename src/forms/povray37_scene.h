#pragma once

#include <string>
#include <string_view>

#include "geometry/cone_ends.h"
#include "geometry/extents.h"
#include "geometry/framing.h"
#include "geometry/segment.h"
#include "geometry/taper.h"
#include "numeric/dot_point.h"
#include "output/output_stream.h"

namespace huva {

// The complete POV-Ray 3.7 scene (/w) around the 3.7 form's model: its
// opening, which sets the version and the gamma, and after the model a
// camera that frames all that is drawn, two lights and a plain background.
class Povray37Scene {
 public:
  Povray37Scene(std::string_view objectName, int precision)
      : objectName_(objectName), precision_(precision) {}

  // The scene's first lines after the header box.
  static std::string_view opening();

  // What the model draws, for the camera's frame.
  void takeInSphere(const DotPoint& dot) { framing_.takeInSphere(dot); }
  void takeInConnector(const ConeEnds& ends);
  // Whether the end circles of `taper` on `segment`, wherever the turns
  // place them, surely change nothing of the frame: then they need not be
  // placed to be taken in.
  bool holdsTaper(const Segment& segment, const Taper& taper) const;

  // The model placed in the scene, the camera, the lights and the
  // background; `box` is the dots' box, looked at when nothing is drawn.
  void writeAround(OutputStream& out, const Extents& box);

 private:
  void writeVector(OutputStream& out, const Vector3& v) const;

  std::string objectName_;
  int precision_;
  Framing framing_;
};

}  // namespace huva
