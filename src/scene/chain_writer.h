#pragma once

#include <cstddef>

#include "input/line_source.h"
#include "numeric/output_stream.h"
#include "scene/scene_settings.h"

namespace huva {

enum class ChainResult { DONE, READ_ERROR };

// Writes the whole scene for the validated dot file `in` to `out`, reading
// lines with the limit `lineSize`: a first pass finds whether a blank line
// follows the first dot, then the walk writes every dot's sphere and joins
// each dot to the one before it. Progress and the count go to `console`.
// Only the current, the next and the first dot are held at any time.
ChainResult writeChain(LineSource& in, std::size_t lineSize, const SceneSettings& settings,
                       OutputStream& out, OutputStream& console);

}  // namespace huva
