/*
 * Guesses from the first lines of a text whether it is a PDB, mmCIF or SWC file. A telling line
 * start settles the first two at once, while SWC is decided only after the loop, when every
 * content line seen has passed `isSampleLine`.
 */
#include "input/lookalike.h"

#include <cstddef>

#include "input/number_text.h"

namespace huva {
namespace {

constexpr std::size_t LINES_LOOKED_AT = 64;

constexpr Lookalike PDB = {"a PDB file", "pdb", ".pdb"};
constexpr Lookalike MMCIF = {"a PDBx/mmCIF file", "mmcif", ".cif"};
constexpr Lookalike SWC = {"an SWC file", "swc", ".swc"};

bool isBlank(std::string_view line) {
  for (char c : line) {
    if (!isWhiteSpace(c)) return false;
  }
  return true;
}

// Seven fields of white space apart, each a decimal number.
bool isSampleLine(std::string_view line) {
  int fields = 0;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && isWhiteSpace(line[at])) ++at;
    if (at == line.size()) break;
    std::size_t end = at;
    while (end < line.size() && !isWhiteSpace(line[end])) ++end;
    if (!isDecimalText(line.substr(at, end - at))) return false;
    ++fields;
    at = end;
  }
  return fields == 7;
}

}  // namespace

std::optional<Lookalike> lookalikeOf(std::string_view head) {
  bool firstContent = true;
  bool allSamples = true;
  std::size_t samples = 0;
  for (std::size_t lines = 0; lines < LINES_LOOKED_AT && !head.empty(); ++lines) {
    // Either character ends a line, so "\r\n" yields an extra empty line, skipped as blank but
    // still counted: of such a text only 32 lines are looked at.
    std::size_t end = head.find_first_of("\r\n");
    std::string_view line = head.substr(0, end);
    head.remove_prefix(end == std::string_view::npos ? head.size() : end + 1);
    if (line.starts_with("HEADER") || line.starts_with("ATOM  ") || line.starts_with("HETATM")) {
      return PDB;
    }
    if (isBlank(line)) continue;
    if (line.starts_with("#")) continue;
    if (firstContent && line.starts_with("data_")) return MMCIF;
    firstContent = false;
    if (isSampleLine(line)) {
      ++samples;
    } else {
      allSamples = false;
    }
  }
  // Without a sample, a head of blank lines and '#' lines alone would pass as SWC.
  if (allSamples && samples > 0) return SWC;
  return std::nullopt;
}

}  // namespace huva
