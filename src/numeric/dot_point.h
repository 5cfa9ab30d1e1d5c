#pragma once

namespace huva {

// One dot of the chain: the centre of a sphere and its radius.
struct DotPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
};

// The sizes a user chose for the model (--scale, --min-radius): every
// coordinate and radius multiplied by `scale`, then every radius below
// `minRadius` raised to it. Left unchosen, a dot keeps its numbers exactly,
// a negative radius too.
struct DotSizes {
  double scale = 1.0;
  bool scaled = false;  // --scale given
  double minRadius = 0.0;
  bool raised = false;  // --min-radius given

  bool changesDots() const { return scaled || raised; }
  void apply(DotPoint& dot) const {
    if (scaled) {
      dot.x *= scale;
      dot.y *= scale;
      dot.z *= scale;
      dot.radius *= scale;
    }
    if (raised && dot.radius < minRadius) dot.radius = minRadius;
  }
};

}  // namespace huva
