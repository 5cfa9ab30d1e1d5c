#pragma once

namespace huva {

// The house style: how a model looks when neither the including scene nor
// /e gives it colours of its own.

// YourTexture's colour, a warm brown of 8-bit sRGB 142, 107, 35, as each
// channel's share of 255 to six decimals. Every form writes these numbers as
// they are: POV-Ray 3.7 under assumed_gamma 1.0 reads them as linear values,
// as glTF's base colour is.
inline constexpr double HOUSE_COLOUR[3] = {0.556863, 0.419608, 0.137255};
static_assert(
    [] {
      constexpr int SRGB[3] = {142, 107, 35};
      for (int i = 0; i < 3; ++i) {
        const double off = HOUSE_COLOUR[i] - SRGB[i] / 255.0;
        if (off > 5e-7 || off < -5e-7) return false;
      }
      return true;
    }(),
    "the house colour is 142, 107, 35 to six decimals");

}  // namespace huva
