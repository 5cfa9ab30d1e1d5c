#pragma once

#include <string>
#include <string_view>

#include "input/converted_input.h"
#include "input/line_source.h"

namespace huva {

// Whether this build reads mmCIF files (it needs gemmi when it is built).
bool canReadMmcif();

// Reads the trace of a PDBx/mmCIF file by the rules of the PDB reader
// (polymer_trace.h): the polymer's rows are those whose label_seq_id is not
// '.'; the model is the one whose pdbx_PDB_model_num is `trace.model`, or
// the first row's; the chain is auth_asym_id, a residue the rows of one
// chain, auth_seq_id and pdbx_PDB_ins_code, the first of their alternate
// locations only. The coordinates keep the file's own texts where the dot
// file takes them.
bool readMmcif(LineSource& in, const std::string& inputName, const TraceChoices& trace,
               ConvertedInput& model, ConversionProblems& problems);

}  // namespace huva
