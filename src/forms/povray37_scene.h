#pragma once

#include <memory>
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
  // The frame of the objects taken in by jobs.
  struct FrameTally final : JobTally {
    Framing frame = Framing::following();
    std::unique_ptr<JobTally> emptyCopy() const override { return std::make_unique<FrameTally>(); }
    void clear() override { frame = Framing::following(); }
    void takeIn(const JobTally& later) override {
      frame.takeIn(static_cast<const FrameTally&>(later).frame);
    }
  };

 public:
  Povray37Scene(std::string_view objectName, int precision)
      : objectName_(objectName), precision_(precision) {}

  // The scene's first lines after the header box.
  static std::string_view opening();

  // What the model draws, for the camera's frame: every object here, or
  // on a threaded stream the first here and every later one by the job
  // that writes it (or by a job of its own, for an object held back),
  // through the stream's tally (`tally`), so that the objects are taken in
  // in the order the walk draws them, on the stream's workers.
  void takeInSphere(const DotPoint& dot) { framing_.takeInSphere(dot); }
  void takeInConnector(const ConeEnds& ends) { takeInConnector(framing_, ends); }
  static void takeInConnector(Framing& framing, const ConeEnds& ends);
  // The frame a job takes its object into (null: none is kept).
  static Framing* jobFrame(OutputStream& out) {
    JobTally* tally = out.jobTally();
    return tally != nullptr ? &static_cast<FrameTally*>(tally)->frame : nullptr;
  }
  // Whether the end circles of `taper` on `segment`, wherever the turns
  // place them, surely change nothing of the frame: then they need not be
  // placed to be taken in.
  bool holdsTaper(const Segment& segment, const Taper& taper) const;
  // The tally the stream's jobs take the later objects into.
  JobTally& tally() { return tally_; }

  // The model placed in the scene, the camera, the lights and the
  // background; `box` is the dots' box, looked at when nothing is drawn.
  void writeAround(OutputStream& out, const Extents& box);

 private:
  void writeVector(OutputStream& out, const Vector3& v) const;

  std::string objectName_;
  int precision_;
  Framing framing_;
  FrameTally tally_;
};

}  // namespace huva
