#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "picture.h"

namespace huva::testing {

// Pictures of the complete POV-Ray scene (/w) to hold a client's picture of
// the same model against: the pixels the model does not cover are pure
// green (0, 255, 0), which no lit model shows.

// Renders the /w scene of the dot file `dots` under `options` with POV-Ray
// at `width` x `height`, its background made pure green, in `dir`. Fails the
// test (a fatal failure) when POV-Ray cannot be run or complains.
void renderSceneOnGreen(const std::filesystem::path& dir, const std::filesystem::path& dots,
                        const std::vector<std::string>& options, int width, int height,
                        std::optional<Picture>& picture);

bool isGreen(const Picture& picture, std::size_t pixel);
// White where the model covers the pixel (not green), black elsewhere.
Picture silhouetteOnGreen(const Picture& picture);
// The mean of the three channels over the model's pixels.
double meanBrightnessOnGreen(const Picture& picture);

}  // namespace huva::testing
