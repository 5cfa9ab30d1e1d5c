#pragma once

#include "connectors/dialect.h"
#include "numeric/output_stream.h"

namespace huva {

// The comment box that opens every scene file.
void writeHeader(OutputStream& out, Dialect dialect);

// The texture, transform and template declarations the scene names;
// nothing for Vivid.
void writeDeclarations(OutputStream& out, Dialect dialect);

}  // namespace huva
