#pragma once

namespace huva {

// One dot of the chain: the centre of a sphere and its radius.
struct DotPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double radius = 0.0;
};

}  // namespace huva
