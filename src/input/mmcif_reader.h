#pragma once

#include <string>
#include <string_view>

#include "input/converted_input.h"
#include "input/line_source.h"

namespace huva {

// Whether this build reads mmCIF files (it needs gemmi when it is built).
bool canReadMmcif();

// Reads the C-alpha trace of a PDBx/mmCIF file by the rules of the PDB
// reader: atom CA of every amino-acid residue of the first model
// (pdbx_PDB_model_num), the first of its alternate locations only; the chain
// is auth_asym_id, the residue number auth_seq_id with pdbx_PDB_ins_code.
// A chain change or a gap in the residue numbering starts a new strand. The
// coordinates keep the file's own texts where the dot file takes them.
bool readMmcif(LineSource& in, const std::string& inputName, std::string_view atomRadius,
               ConvertedInput& model, ConversionProblems& problems);

}  // namespace huva
