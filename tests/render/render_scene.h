#pragma once

#include <string>
#include <string_view>

namespace huva::testing {

// Makes the legacy POV-Ray form readable by POV-Ray 3.7 without changing
// what it describes: commas between the numbers of every vector, between a
// quadric's vectors and before the number that follows a vector. The
// including scene must start with "#version 2.0;".
std::string withCommas(const std::string& legacy);

// The box the spheres of a dot file fill.
struct Box {
  double min[3] = {0, 0, 0};
  double max[3] = {0, 0, 0};
};
Box dotFileBox(const std::string& dots);

// A scene that looks at `box` from the front, above and to the right, lit
// from the upper left, with a plain background; `prelude` stands first
// (the #version line), then `declarations`, then the include of `model` and
// the object YourThing.
std::string sceneAround(const Box& box, std::string_view prelude, std::string_view declarations,
                        std::string_view model);

// What an including scene declares for a model written under /d.
extern const char* const SCENE_DECLARATIONS;

// Gives the declared transform variables values that change the model, so
// that a picture shows where the transform lines stand. Works on both forms.
std::string withVisibleTransforms(std::string scene);

}  // namespace huva::testing
