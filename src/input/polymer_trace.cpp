/*
 * Joins the traced atoms a reader passes in, in file order, into strands of a TraceBuilder. add()
 * compares each atom with the one kept from the call before to decide whether a new strand starts;
 * atomIndex() gives the list place add() expects, and endChain() forces a break at the next atom.
 */
#include "input/polymer_trace.h"

#include <algorithm>

namespace huva {

int PolymerTrace::atomIndex(std::string_view name) const {
  for (std::size_t i = 0; i < choices_.atoms.size(); ++i) {
    if (choices_.atoms[i] == name) return static_cast<int>(i);
  }
  return -1;
}

bool PolymerTrace::tracesChain(std::string_view chain) const {
  return choices_.chains.empty() ||
         std::find(choices_.chains.begin(), choices_.chains.end(), chain) != choices_.chains.end();
}

void PolymerTrace::add(std::string_view chain, int atom, const DotField& x, const DotField& y,
                       const DotField& z) {
  // `atom` must be a place that atomIndex() found, not its -1: it indexes the list unchecked.
  const bool calpha = choices_.atoms[static_cast<std::size_t>(atom)] == "CA";
  bool breaks = !hasPrevious_ || breakPending_ || chain != chain_;
  if (!breaks) {
    const double limit = calpha && previousIsCalpha_ ? CALPHA_BOND_LIMIT : OTHER_BOND_LIMIT;
    const double d[3] = {x.value - last_[0], y.value - last_[1], z.value - last_[2]};
    // Squares spare the root: between two CA atoms the limit is 4.2 * 4.2 = 17.64, so a step of
    // (3, 3, 0), with 18, breaks.
    breaks = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] > limit * limit;
  }
  if (breaks) builder_.breakStrand(chain);
  builder_.addDot(x, y, z, choices_.atomRadius);
  breakPending_ = false;
  hasPrevious_ = true;
  previousIsCalpha_ = calpha;
  chain_.assign(chain);
  last_[0] = x.value;
  last_[1] = y.value;
  last_[2] = z.value;
  if (!calpha) model_.tracedOtherAtoms = true;
  ++count_;
}

std::string listedWithOr(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

std::string PolymerTrace::nothingTracedText() const {
  std::string text = "no atom " + listedWithOr(choices_.atoms) + " of a polymer residue";
  if (!choices_.chains.empty()) text += " of chain " + listedWithOr(choices_.chains);
  text +=
      choices_.model > 0 ? " in model " + std::to_string(choices_.model) : " in the first model";
  return text;
}

}  // namespace huva
