/*
 * Turns the text given for each long option into a setting, driven by one table whose rows tie a
 * name to its rule, setter and help line. Each setter checks its whole text before it stores
 * anything, so a false return leaves the options as they were. The caller can then hand the same
 * row to longOptionRefusal for the message. Rows are handed out as pointers or a span into the
 * constant table, which lasts as long as the program.
 */
#include "driver/long_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "driver/options.h"
#include "input/converted_input.h"
#include "input/number_text.h"

namespace huva {
namespace {

// A decimal number written without a sign, finite.
std::optional<double> unsignedNumber(std::string_view text) {
  // The sign is refused before parsing, so "+2" and "-0" fail even where their value would fit the
  // rule.
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  std::optional<double> value = readDecimal(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// Names separated by commas, none empty, none holding a blank or a
// character that is not printable ASCII.
std::optional<std::vector<std::string>> commaList(std::string_view value) {
  std::vector<std::string> items;
  while (true) {
    const std::size_t comma = value.find(',');
    const std::string_view item = value.substr(0, comma);
    // Catches an empty value, "A,,B" and a trailing comma: "A," leaves an empty rest, which the
    // next round takes as an item.
    if (item.empty()) return std::nullopt;
    for (char c : item) {
      // Bytes above 127 fail either way: they are negative where char is signed, and above '~'
      // where it is not.
      if (c <= ' ' || c > '~') return std::nullopt;
    }
    items.emplace_back(item);
    if (comma == std::string_view::npos) return items;
    value.remove_prefix(comma + 1);
  }
}

bool setAtoms(Options& o, std::string_view value) {
  std::optional<std::vector<std::string>> atoms = commaList(value);
  if (!atoms) return false;
  o.trace.atoms = std::move(*atoms);
  return true;
}

bool setChains(Options& o, std::string_view value) {
  std::optional<std::vector<std::string>> chains = commaList(value);
  if (!chains) return false;
  o.trace.chains = std::move(*chains);
  return true;
}

// A whole number from 1, in digits only, within 64 bits.
bool setModel(Options& o, std::string_view value) {
  // from_chars would accept a leading minus and stop quietly at a stray character, so the digits
  // are checked first.
  if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  std::int64_t model = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), model);
  // Digits too many for 64 bits come back as an error here, and "0" parses but falls below 1.
  if (error != std::errc() || end != value.data() + value.size() || model < 1) return false;
  o.trace.model = model;
  return true;
}

bool setKind(Options& o, std::string_view value) {
  constexpr struct {
    std::string_view name;
    InputKind kind;
  } KINDS[] = {{"dots", InputKind::DOTS},
               {"pdb", InputKind::PDB},
               {"mmcif", InputKind::MMCIF},
               {"swc", InputKind::SWC}};
  for (const auto& k : KINDS) {
    if (k.name == value) {
      o.inputKind = k.kind;
      return true;
    }
  }
  return false;
}

bool setScale(Options& o, std::string_view value) {
  std::optional<double> scale = unsignedNumber(value);
  if (!scale || !(*scale > 0.0)) return false;
  o.scene.sizes.scale = *scale;
  // Set whenever the option is accepted, even with a factor of 1.
  o.scene.sizes.scaled = true;
  return true;
}

bool setMinRadius(Options& o, std::string_view value) {
  std::optional<double> radius = unsignedNumber(value);
  if (!radius) return false;
  o.scene.sizes.minRadius = *radius;
  o.scene.sizes.raised = true;
  return true;
}

// 1 to 64, in digits only.
bool setThreads(Options& o, std::string_view value) {
  if (value.empty()) return false;
  int threads = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    // The cap, one above the limit, keeps a long run of digits from overflowing: "999" goes 9, 65,
    // 65 and is refused, while "064" goes 0, 6, 64 and passes.
    threads = std::min(threads * 10 + (c - '0'), 65);
  }
  if (threads < 1 || threads > 64) return false;
  o.threads = threads;
  return true;
}

// Only a HUVA built with meshoptimizer compresses; another refuses.
bool setCompress(Options& o, std::string_view) {
#ifdef HUVA_MESHOPT
  o.scene.compressMesh = true;
  return true;
#else
  (void)o;
  // The row stays in the table in this build too, so the option is still recognised and its
  // refusal tells what it needs.
  return false;
#endif
}

// Each rule text finishes the sentence "Sorry, --NAME must be", which is why --compress, though it
// takes no value, words its requirement as "given to".
constexpr LongOption LONG_OPTIONS[] = {
    {"atoms", true, "atom names separated by commas", setAtoms,
     "--atoms A,B - trace each PDB or mmCIF residue by the first of A, B it has - default = CA,P"},
    {"chains", true, "chain identifiers separated by commas", setChains,
     "--chains A,B - only chains A, B of a PDB or mmCIF input - default = every chain"},
    {"model", true, "a whole number from 1", setModel,
     "--model N  --- model N of a PDB or mmCIF input - default = the first"},
    {"kind", true, "dots, pdb, mmcif or swc", setKind,
     "--kind K   --- read the input as K: dots, pdb, mmcif or swc, whatever its name"},
    {"scale", true, "a number above 0", setScale,
     "--scale F  --- multiply every coordinate and radius by F - default = 1"},
    {"min-radius", true, "a number, 0 or above", setMinRadius,
     "--min-radius R - raise every radius below R to R, after --scale"},
    {"threads", true, "a whole number from 1 to 64", setThreads,
     "--threads N --- format and write on N threads - default = the cores, at most 8"},
    {"compress", false,
     "given to a HUVA built with meshoptimizer (apt-get install libmeshoptimizer-dev, then "
     "build it again)",
     setCompress, "--compress --- quantize and meshopt-compress a .glb (or a page's model)"},
};

}  // namespace

std::span<const LongOption> longOptions() { return LONG_OPTIONS; }

const LongOption* findLongOption(std::string_view name) {
  for (const LongOption& option : LONG_OPTIONS) {
    // The match is exact and minds case, so neither "Atoms" nor the shortened "atom" finds a row.
    if (option.name == name) return &option;
  }
  return nullptr;
}

std::string longOptionRefusal(const LongOption& option) {
  std::string text = "\nSorry, --";
  text += option.name;
  text += " must be ";
  text += option.rule;
  text += "\n";
  return text;
}

}  // namespace huva
