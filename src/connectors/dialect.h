#pragma once

namespace huva {

// The renderer whose scene language is written.
enum class Dialect { POVRAY = 0, VIVID = 1, POLYRAY = 2 };

}  // namespace huva
