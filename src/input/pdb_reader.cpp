#include "input/pdb_reader.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "input/polymer_trace.h"
#include "input/reader_kit.h"

namespace huva {
namespace {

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

bool sameInAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i], d = b[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
    if (c != d) return false;
  }
  return true;
}

struct CoordinateColumns {
  const char* name;
  std::size_t first, last;
};
constexpr CoordinateColumns COORDINATES[3] = {{"X", 31, 38}, {"Y", 39, 46}, {"Z", 47, 54}};

// The residue being read: the atom records of one chain, residue number and
// insertion code (columns 22-27), one after the other.
struct Residue {
  std::string key;  // columns 22-27 as they stand
  std::string chain;
  bool polymer = false;  // one of its records is ATOM
  int atom = -1;         // the place of its traced atom in the list, -1 if none yet
  std::int64_t line = 0;
  std::string record;  // the traced atom's line
};

class PdbReader {
 public:
  PdbReader(const std::string& inputName, const TraceChoices& choices, ConvertedInput& model,
            ConversionProblems& problems)
      : name_(inputName), choices_(choices), trace_(model, choices), problems_(problems) {}

  bool take(std::string_view line, std::int64_t number);
  bool finish();

 private:
  bool inWantedModel() const { return model_ == (choices_.model > 0 ? choices_.model : 1); }
  void endResidue();
  void endRun();
  void traceResidue(const Residue& residue);
  void fault(std::int64_t line, const std::string& text) {
    problems_.push_back(problemAt(name_, line, text));
  }

  const std::string& name_;
  const TraceChoices& choices_;
  PolymerTrace trace_;
  ConversionProblems& problems_;
  std::int64_t model_ = 1;   // the model being read (from 1)
  bool modelBegun_ = false;  // by a MODEL record or an atom record
  bool wantedSeen_ = false;
  bool open_ = false;  // residue_ holds a residue
  Residue residue_;
  // The chain of the last ATOM residue while its run goes on, and the
  // HETATM residues after it that wait for the run's next ATOM residue.
  bool inRun_ = false;
  std::string runChain_;
  std::vector<Residue> waiting_;
};

bool PdbReader::take(std::string_view line, std::int64_t number) {
  if (startsRecord(line, "ENDMDL")) {
    endRun();
    return !inWantedModel();
  }
  if (startsRecord(line, "END")) {
    endRun();
    return false;
  }
  if (startsRecord(line, "MODEL")) {
    endRun();
    if (modelBegun_) {
      if (inWantedModel()) return false;  // the wanted model ends here, ENDMDL or not
      ++model_;
    }
    modelBegun_ = true;
    trace_.endChain();
    return true;
  }
  if (startsRecord(line, "TER")) {
    endRun();
    return true;
  }
  const bool atomRecord = startsRecord(line, "ATOM");
  if (!atomRecord && !startsRecord(line, "HETATM")) return true;
  modelBegun_ = true;
  if (!inWantedModel()) return true;
  wantedSeen_ = true;
  std::string_view key = columns(line, 22, 27);
  if (!open_ || key != residue_.key) {
    endResidue();
    open_ = true;
    residue_.key.assign(key);
    residue_.chain.assign(trimmed(columns(line, 22, 22)));
    residue_.polymer = false;
    residue_.atom = -1;
  }
  if (atomRecord) residue_.polymer = true;
  std::string_view atomName = trimmed(columns(line, 13, 16));
  const int atom = trace_.atomIndex(atomName);
  if (atom >= 0 && (residue_.atom < 0 || atom < residue_.atom) &&
      !sameInAnyCase(atomName, trimmed(columns(line, 18, 20)))) {
    residue_.atom = atom;
    residue_.line = number;
    residue_.record.assign(line);
  }
  return true;
}

// A residue is complete: an ATOM residue is traced after the HETATM
// residues that lie between it and the ATOM residue before it in its chain;
// a HETATM residue waits for the next ATOM residue of its chain's run.
void PdbReader::endResidue() {
  if (!open_) return;
  open_ = false;
  if (residue_.polymer) {
    if (inRun_ && residue_.chain == runChain_) {
      for (const Residue& inside : waiting_) traceResidue(inside);
    }
    waiting_.clear();
    inRun_ = true;
    runChain_ = residue_.chain;
    traceResidue(residue_);
  } else if (inRun_ && residue_.chain == runChain_ && residue_.atom >= 0) {
    waiting_.push_back(residue_);
  }
}

// A TER, MODEL, ENDMDL or END record, or the file's end: the chain's run
// ends, and the HETATM residues after its last ATOM residue are not of it.
void PdbReader::endRun() {
  endResidue();
  waiting_.clear();
  inRun_ = false;
  trace_.endChain();
}

void PdbReader::traceResidue(const Residue& residue) {
  if (residue.atom < 0) return;
  if (!trace_.tracesChain(residue.chain)) {
    trace_.endChain();
    return;
  }
  const std::string_view line = residue.record;
  std::string_view number = trimmed(columns(line, 23, 26));
  if (!readWholeNumber(number)) {
    fault(residue.line, "the residue number (columns 23-26) is not a whole number: '" +
                            std::string(number) + "'");
    return;
  }
  if (line.size() < COORDINATES[2].last) {
    fault(residue.line, "the line ends at column " + std::to_string(line.size()) +
                            ", before the Z coordinate does (column 54)");
    return;
  }
  DotField fields[3];
  for (int i = 0; i < 3; ++i) {
    const CoordinateColumns& c = COORDINATES[i];
    std::string_view text = trimmed(columns(line, c.first, c.last));
    std::optional<double> value = readDecimal(text);
    if (!value || !(std::abs(*value) < VALUE_LIMIT)) {
      fault(residue.line, std::string("the ") + c.name + " coordinate (columns " +
                              std::to_string(c.first) + "-" + std::to_string(c.last) +
                              (value ? ") is out of range: '" : ") is not a number: '") +
                              std::string(text) + "'");
      return;
    }
    fields[i] = {dotFieldText(text, *value), *value};
  }
  if (problems_.empty()) trace_.add(residue.chain, residue.atom, fields[0], fields[1], fields[2]);
}

bool PdbReader::finish() {
  endRun();
  if (!problems_.empty()) return false;
  if (choices_.model > 0 && !wantedSeen_) {
    fault(0, "no model " + std::to_string(choices_.model) + " in the file");
    return false;
  }
  if (trace_.count() == 0) {
    fault(0, trace_.nothingTracedText());
    return false;
  }
  return true;
}

}  // namespace

bool readPdb(LineSource& in, const std::string& inputName, const TraceChoices& trace,
             ConvertedInput& model, ConversionProblems& problems) {
  PdbReader reader(inputName, trace, model, problems);
  bool read = forEachLine(
      in, [&](std::string_view line, std::int64_t number) { return reader.take(line, number); });
  if (!read) {
    model.readError = true;
    problems.push_back(problemAt(inputName, 0, "the file cannot be read"));
    return false;
  }
  return reader.finish();
}

}  // namespace huva
