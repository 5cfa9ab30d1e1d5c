#pragma once

#include <memory>

#include "output/output_stream.h"
#include "scene/scene_writer.h"

namespace huva {

// `writer` with its calls made on a thread of its own, in the order the
// walk makes them, when `out` (the stream it writes) is threaded; else
// `writer` itself. The walk's thread then reads and decides while the
// writer's thread makes the model: the calls travel in batches of fixed
// size, a fixed number of them at a time, so the memory stays bounded.
//
// The bytes are the writer's own: it sees the same calls in the same order.
// What may refuse or fail comes back to the walk's thread in order: the
// measuring pass is finished before beginPass, and the model before
// closeModel returns; a failure on the writer's thread (a refusal, a full
// memory) is thrown there, and the calls after it are dropped.
std::unique_ptr<SceneWriter> onOwnThread(std::unique_ptr<SceneWriter> writer,
                                         const OutputStream& out);

}  // namespace huva
