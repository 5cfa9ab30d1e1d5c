#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "picture.h"
#include "render_scene.h"

namespace huva::testing {

constexpr int SILHOUETTE_WIDTH = 320, SILHOUETTE_HEIGHT = 240;

enum class Side { FRONT, TOP };

// An orthographic view of a model, in the dot file's coordinates: `width`
// across the picture around `centre`, from `distance` away (towards -z for
// the front view, towards +y for the view from above).
struct View {
  double centre[3] = {0, 0, 0};
  double width[2] = {1, 1};  // from the front, from above
  double distance = 1;
  double widthFrom(Side side) const { return width[side == Side::FRONT ? 0 : 1]; }
};

// A view that the whole box fills, from the front and from above.
View viewAround(const Box& box);

const char* sideName(Side side);

// A POV-Ray 3.7 scene that shows the /u file `include` (written under /d)
// from `side` as a flat white silhouette on black: no light, an emitting
// texture, an orthographic camera.
std::string silhouetteScene(const View& view, Side side, const std::string& include);

// The picture turned left for right.
Picture mirrored(const Picture& picture);

// The pixels two silhouettes cover (a pixel is covered where its first
// channel is above half), and in how many of them the two disagree.
struct Overlap {
  std::size_t coveredByA = 0;
  std::size_t coveredByB = 0;
  std::size_t coveredByEither = 0;
  std::size_t differing = 0;  // covered by one picture and not the other
  double share() const {
    return coveredByEither == 0
               ? 0.0
               : static_cast<double>(differing) / static_cast<double>(coveredByEither);
  }
};
Overlap compareSilhouettes(const Picture& a, const Picture& b);

}  // namespace huva::testing
