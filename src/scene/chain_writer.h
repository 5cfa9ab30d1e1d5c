#pragma once

#include <cstddef>

#include "input/line_source.h"
#include "input/validator.h"
#include "output/output_stream.h"
#include "scene/scene_settings.h"
#include "scene/scene_writer.h"

namespace huva {

enum class ChainResult { DONE, READ_ERROR };

// Writes the whole scene for the validated dot file `in` through `writer`,
// reading lines with the limit `lineSize`: a first pass outlines the model
// (whether a blank line follows the first dot, how many strands hold an
// object), then the walk hands the writer every dot's sphere and the
// connector that joins each dot to the one before it, twice when the writer
// asks for a measuring pass. Progress and the count go to `console`. Only
// the current, the next and the first dot are held at any time, besides
// the blocks of dots read ahead on `readAhead` threads of their own (see
// DotReadAhead; 0: the walk reads), which changes nothing of what is written. Given the
// `facts` the validation learned of the file, the walk outlines the model
// from them and reads the file once less.
ChainResult writeChain(LineSource& in, std::size_t lineSize, const SceneSettings& settings,
                       SceneWriter& writer, OutputStream& console, int readAhead = 0,
                       const DotFileFacts* facts = nullptr);

}  // namespace huva
