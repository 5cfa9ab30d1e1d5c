#pragma once

#include <cstdint>

#include "geometry/extents.h"
#include "geometry/segment.h"
#include "geometry/taper.h"
#include "numeric/dot_point.h"
#include "scene/scene_settings.h"

namespace huva {

// What the chain walk's first pass learns before anything is written.
struct ModelOutline {
  bool hasStrands = false;         // a blank line follows the first dot
  std::int64_t filledStrands = 0;  // strands that will hold at least one object
  DotPoint lastDot{};              // the model's last dot (where /c closes from)
};

// Formats the scene in one output form. The chain walk decides what is
// written and in which order; a writer only decides how it looks. Forms
// without a model frame (composites and bounds) leave the frame calls empty.
class SceneWriter {
 public:
  virtual ~SceneWriter() = default;

  // A dot file without a dot: the text forms write nothing at all, a form
  // whose empty file must still be valid writes it here.
  virtual void writeEmptyModel() {}

  // The header comment box and, unless left out, the declarations.
  virtual void writePreamble() = 0;
  // The model's opening and its first strand's.
  virtual void openModel(const ModelOutline& /*outline*/) {}
  // A later strand; `separated` when strands stand apart (/m).
  virtual void openStrand(bool /*separated*/) {}
  virtual void closeStrand(const Extents& /*strandBox*/) {}
  virtual void closeModel(const Extents& /*modelBox*/) {}

  // A form whose header needs the whole model's counts or bounds asks for a
  // measuring pass: the walk then makes every call of the model twice, first
  // after beginPass(true), when nothing may be written, then after
  // beginPass(false) for real. Console lines come only with the second pass.
  virtual bool wantsMeasuringPass() const { return false; }
  virtual void beginPass(bool /*measuring*/) {}
  // True while the writer hands every call on to threads of its own (a
  // mesh's strand lanes): a thread between the walk and the writer would
  // then only copy the calls once more, so they are made on the walk's.
  virtual bool handsCallsOn() const { return false; }

  virtual void writeDot(const DotPoint& dot) = 0;
  virtual void writeCylinder(const Segment& segment) = 0;
  virtual void writeTaper(const Segment& segment, const Taper& taper) = 0;
};

}  // namespace huva
