#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "input/line_source.h"

namespace huva {

// What the input name says the input is.
enum class InputKind { DOTS, PDB, MMCIF, SWC };

// By the name's ending, in any case: ".pdb" and ".ent" PDB, ".cif" and
// ".mmcif" PDBx/mmCIF, ".swc" SWC; every other name is a dot file. A last
// ".gz" (any case) is left out first: "1hpv.pdb.gz" is a PDB file.
InputKind inputKindOf(std::string_view name);

// The form's name as the console shows it ("PDB", "mmCIF", "SWC").
std::string_view inputKindName(InputKind kind);

// A model read from a PDB, mmCIF or SWC file, written as dot-file text: one
// dot a line ("X Y Z radius"), a blank line between strands, no comments.
// Every field is a number the dot-file validator accepts, and no two
// consecutive dots of a strand lie at the same point.
struct ConvertedInput {
  std::string dots;
  // One colour key per strand, in strand order: strands with the same key
  // belong together (the chain of a protein, the SWC type of a section).
  std::vector<std::string> strandKeys;
  std::int64_t dotCount = 0;
  std::int64_t samples = 0;       // the samples of an SWC file
  bool tracedOtherAtoms = false;  // a protein's trace holds atoms other than CA
  bool readError = false;         // the source failed to be read (not a fault of the file)
};

// What went wrong with a file that cannot be converted: one message a fault,
// each already naming the file and, where known, the line.
using ConversionProblems = std::vector<std::string>;

// How a PDB or mmCIF file is traced: /a, --atoms, --chains and --model.
struct TraceChoices {
  std::string atomRadius = "1.0";  // the radius text of every traced atom's dot
  // A residue is traced by the first of these atoms it has.
  std::vector<std::string> atoms = {"CA", "P"};
  std::vector<std::string> chains;  // only these chains; empty: every chain
  std::int64_t model = 0;           // the n-th model (PDB), model number n (mmCIF); 0: the first
};

// Reads the input of `kind` (not DOTS) from `in` once, from its start.
// `trace` says how a PDB or mmCIF file is traced;
// `sizeHint` the file's size in bytes if known (0 if not), by which memory
// is set aside at once. False with at least one problem when the file
// cannot be converted.
bool convertInput(InputKind kind, LineSource& in, const std::string& inputName,
                  const TraceChoices& trace, std::uint64_t sizeHint, ConvertedInput& model,
                  ConversionProblems& problems);

}  // namespace huva
