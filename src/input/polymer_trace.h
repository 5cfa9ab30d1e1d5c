#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "input/converted_input.h"
#include "input/reader_kit.h"

namespace huva {

// What the PDB and mmCIF readers share: the traced atoms of a model's
// polymer residues, in file order, become strands keyed by their chain. A
// strand breaks where the chain changes, at the end of a chain's run (a TER
// record, a residue of a chain not traced between) and where two
// consecutive traced atoms lie farther apart than a bond allows: 4.2 Å
// between two CA atoms (a C-alpha trace), 7.5 Å otherwise (P atoms of a
// nucleic acid, and any other atom --atoms names). Residue numbers play no
// part: a chain renumbered or with a jump in its numbers where nothing is
// missing stays one strand, and a gap that renumbering closed still breaks.
class PolymerTrace {
 public:
  static constexpr double CALPHA_BOND_LIMIT = 4.2;
  static constexpr double OTHER_BOND_LIMIT = 7.5;

  PolymerTrace(ConvertedInput& model, const TraceChoices& choices)
      : builder_(model), model_(model), choices_(choices) {}

  // The place of atom `name` in the list of traced atoms (a residue is
  // traced by the first of them it has), or -1 if it is not listed.
  int atomIndex(std::string_view name) const;
  // Whether residues of `chain` are traced (--chains).
  bool tracesChain(std::string_view chain) const;

  // A TER record, or a polymer residue of a chain not traced: the next atom
  // starts a new strand.
  void endChain() { breakPending_ = true; }
  // The traced atom of the next polymer residue of `chain`; `atom` is its
  // place in the list.
  void add(std::string_view chain, int atom, const DotField& x, const DotField& y,
           const DotField& z);
  std::int64_t count() const { return count_; }

  // "no atom CA or P of a polymer residue [of chain A or B] in the first
  // model" (or "in model N"): the fault of a model without a traced atom.
  std::string nothingTracedText() const;

 private:
  TraceBuilder builder_;
  ConvertedInput& model_;
  const TraceChoices& choices_;
  bool breakPending_ = false;
  bool hasPrevious_ = false;
  bool previousIsCalpha_ = false;
  std::string chain_;
  double last_[3] = {0, 0, 0};
  std::int64_t count_ = 0;
};

// "A", "A or B", "A, B or C".
std::string listedWithOr(const std::vector<std::string>& items);

}  // namespace huva
