#include "input/pdb_reader.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace huva {
namespace {

// Residue names whose CA atom is a C-alpha.
constexpr std::array<std::string_view, 54> AMINO_ACIDS = {
    // the twenty standard amino acids
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS", "MET",
    "PHE", "PRO", "SER", "THR", "TRP", "TYR", "VAL",
    // unknown, ambiguous and rare amino acids
    "UNK", "ASX", "GLX", "SEC", "PYL",
    // common modified residues
    "MSE", "SEP", "TPO", "PTR", "HYP", "MLY", "M3L", "CSO", "CSD", "CME", "OCS", "KCX", "LLP",
    "PCA", "CSS", "HYL", "NLE",
    // protonation and bonding names of simulation force fields
    "HID", "HIE", "HIP", "HSD", "HSE", "HSP", "CYX", "CYM", "ASH", "GLH", "LYN", "ARN"};

std::string_view trimmed(std::string_view text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// Columns `first` to `last` (counted from 1) of `line`, as far as it reaches.
std::string_view columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, last - first + 1);
}

bool startsRecord(std::string_view line, std::string_view name) {
  if (line.size() < name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != name[i]) return false;
  }
  // The rest of the six-column record name is blank.
  for (std::size_t i = name.size(); i < 6 && i < line.size(); ++i) {
    if (line[i] != ' ') return false;
  }
  return true;
}

struct CoordinateColumns {
  const char* name;
  std::size_t first, last;
};
constexpr CoordinateColumns COORDINATES[3] = {{"X", 31, 38}, {"Y", 39, 46}, {"Z", 47, 54}};

}  // namespace

bool isAminoAcid(std::string_view name) {
  name = trimmed(name);
  if (name.size() != 3) return false;
  char upper[3];
  for (int i = 0; i < 3; ++i) {
    char c = name[i];
    upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::string_view key(upper, 3);
  return std::find(AMINO_ACIDS.begin(), AMINO_ACIDS.end(), key) != AMINO_ACIDS.end();
}

void CalphaTrace::add(std::string_view chain, std::int64_t number, std::string_view insertion,
                      const DotField& x, const DotField& y, const DotField& z) {
  bool sameChain = hasPrevious_ && chain == chain_;
  if (sameChain && number == number_ && insertion == insertion_) return;  // alternate location
  const bool next = number_ != INT64_MAX && number == number_ + 1;
  bool gap = sameChain && number != number_ && !next;
  if (!sameChain || gap || terPending_) builder_.breakStrand(chain);
  terPending_ = false;
  hasPrevious_ = true;
  chain_.assign(chain);
  number_ = number;
  insertion_.assign(insertion);
  builder_.addDot(x, y, z, radius_);
  ++count_;
}

bool readPdb(LineSource& in, const std::string& inputName, std::string_view atomRadius,
             ConvertedInput& model, ConversionProblems& problems) {
  CalphaTrace trace(model, atomRadius);
  bool read = forEachLine(in, [&](std::string_view line, std::int64_t number) {
    if (startsRecord(line, "ENDMDL") || startsRecord(line, "END")) return false;
    if (startsRecord(line, "TER")) {
      trace.endChain();
      return true;
    }
    if (!startsRecord(line, "ATOM") && !startsRecord(line, "HETATM")) return true;
    if (trimmed(columns(line, 13, 16)) != "CA" || !isAminoAcid(columns(line, 18, 20))) {
      return true;
    }
    std::string_view residue = trimmed(columns(line, 23, 26));
    std::optional<std::int64_t> residueNumber = readWholeNumber(residue);
    if (!residueNumber) {
      problems.push_back(problemAt(inputName, number,
                                   "the residue number (columns 23-26) is not a whole number: '" +
                                       std::string(residue) + "'"));
      return true;
    }
    if (line.size() < COORDINATES[2].last) {
      problems.push_back(problemAt(inputName, number,
                                   "the line ends at column " + std::to_string(line.size()) +
                                       ", before the Z coordinate does (column 54)"));
      return true;
    }
    DotField fields[3];
    for (int i = 0; i < 3; ++i) {
      const CoordinateColumns& c = COORDINATES[i];
      std::string_view text = trimmed(columns(line, c.first, c.last));
      std::optional<double> value = readDecimal(text);
      if (!value || !(std::abs(*value) < VALUE_LIMIT)) {
        problems.push_back(problemAt(inputName, number,
                                     std::string("the ") + c.name + " coordinate (columns " +
                                         std::to_string(c.first) + "-" + std::to_string(c.last) +
                                         (value ? ") is out of range: '" : ") is not a number: '") +
                                         std::string(text) + "'"));
        return true;
      }
      fields[i] = {dotFieldText(text, *value), *value};
    }
    std::string_view chain = trimmed(columns(line, 22, 22));
    std::string_view insertion = trimmed(columns(line, 27, 27));
    trace.add(chain, *residueNumber, insertion, fields[0], fields[1], fields[2]);
    return true;
  });
  if (!read) {
    model.readError = true;
    problems.push_back(problemAt(inputName, 0, "the file cannot be read"));
    return false;
  }
  if (!problems.empty()) return false;
  if (trace.count() == 0) {
    problems.push_back(problemAt(
        inputName, 0, "no C-alpha atom (atom CA of an amino-acid residue) in the first model"));
    return false;
  }
  return true;
}

}  // namespace huva
