#pragma once

#include <string>
#include <string_view>

#include "input/converted_input.h"
#include "input/line_source.h"
#include "input/reader_kit.h"

namespace huva {

// Whether `name` (a residue name, in any case, blanks around it ignored) is
// an amino acid whose CA atom is a C-alpha: the twenty standard ones, the
// unknown one, the rare and ambiguous codes and common modified residues,
// and the protonation names of the usual simulation force fields.
bool isAminoAcid(std::string_view name);

// Reads the C-alpha trace of a PDB file: atom CA (ATOM or HETATM) of every
// amino-acid residue of the first model, the first of its alternate
// locations only; a chain change, a TER record or a gap in the residue
// numbering (an insertion code is no gap) starts a new strand, keyed by the
// chain identifier. Columns are read where the PDB format puts them; lines
// may be short and end in CRLF, and columns 73-80 may hold anything.
bool readPdb(LineSource& in, const std::string& inputName, std::string_view atomRadius,
             ConvertedInput& model, ConversionProblems& problems);

// What both protein readers share: the C-alpha atoms in file order, each
// with its chain, residue number and insertion code, become strands.
class CalphaTrace {
 public:
  CalphaTrace(ConvertedInput& model, std::string_view atomRadius)
      : builder_(model), radius_(atomRadius) {}

  // A TER record: the next C-alpha starts a new strand.
  void endChain() { terPending_ = true; }
  // Adds the C-alpha of residue `number` + `insertion` of `chain`, unless
  // that residue already has one (a later alternate location).
  void add(std::string_view chain, std::int64_t number, std::string_view insertion,
           const DotField& x, const DotField& y, const DotField& z);
  std::int64_t count() const { return count_; }

 private:
  TraceBuilder builder_;
  std::string radius_;
  bool terPending_ = false;
  bool hasPrevious_ = false;
  std::string chain_;
  std::int64_t number_ = 0;
  std::string insertion_;
  std::int64_t count_ = 0;
};

}  // namespace huva
