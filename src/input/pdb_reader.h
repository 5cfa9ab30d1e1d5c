#pragma once

#include <string>

#include "input/converted_input.h"
#include "input/line_source.h"

namespace huva {

// Reads the trace of a PDB file's polymer (polymer_trace.h): of every
// residue, the first of the listed atoms it has (CA of an amino acid, P of
// a nucleotide by default), the first of its alternate locations only. The
// polymer's residues are those of ATOM records, and those of HETATM records
// that lie inside their chain's run of ATOM residues (between two of them,
// as a modified residue such as MSE does); ligands, ions and waters are
// not, nor is an atom named as its residue (a calcium CA in residue CA).
// The model read is the n-th (`trace.model`, or the first): a MODEL record
// ends the model before it, ENDMDL or not; END ends the file. Columns are
// read where the PDB format puts them; lines may be short and end in CRLF,
// and columns 73-80 may hold anything.
bool readPdb(LineSource& in, const std::string& inputName, const TraceChoices& trace,
             ConvertedInput& model, ConversionProblems& problems);

}  // namespace huva
