#pragma once

namespace huva {

// The renderer whose scene language is written. POVRAY is POV-Ray's legacy
// syntax; POVRAY37 the syntax that POV-Ray 3.7 parses.
enum class Dialect { POVRAY = 0, VIVID = 1, POLYRAY = 2, POVRAY37 = 3 };

}  // namespace huva
