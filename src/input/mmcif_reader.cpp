#include "input/mmcif_reader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include <gemmi/cif.hpp>

#include "input/polymer_trace.h"
#include "input/reader_kit.h"

namespace huva {
namespace {

namespace cif = gemmi::cif;

// The columns of _atom_site the reader uses, in the order of the tags below.
enum Column {
  X,
  Y,
  Z,
  AUTH_ATOM,
  LABEL_ATOM,
  AUTH_COMP,
  LABEL_COMP,
  AUTH_ASYM,
  LABEL_ASYM,
  AUTH_SEQ,
  LABEL_SEQ,
  INSERTION,
  MODEL,
  GROUP
};
const std::vector<std::string> TAGS = {"Cartn_x",
                                       "Cartn_y",
                                       "Cartn_z",
                                       "?auth_atom_id",
                                       "?label_atom_id",
                                       "?auth_comp_id",
                                       "?label_comp_id",
                                       "?auth_asym_id",
                                       "?label_asym_id",
                                       "?auth_seq_id",
                                       "?label_seq_id",
                                       "?pdbx_PDB_ins_code",
                                       "?pdbx_PDB_model_num",
                                       "?group_PDB"};
const char* const AXIS_TAGS[3] = {"Cartn_x", "Cartn_y", "Cartn_z"};

// The value of the first of two columns that has one; empty when neither has.
std::string valueOf(const cif::Table::Row& row, std::size_t first, std::size_t second) {
  if (row.has2(first)) return cif::as_string(row[first]);
  if (row.has2(second)) return cif::as_string(row[second]);
  return {};
}

// The same as the file writes it, quotes and all, without a copy: enough to
// tell whether two rows hold the same value.
std::string_view rawValueOf(const cif::Table::Row& row, std::size_t first, std::size_t second) {
  if (row.has2(first)) return row[first];
  if (row.has2(second)) return row[second];
  return {};
}

// gemmi's message "NAME:LINE:COLUMN: TEXT" (or "NAME:LINE TEXT") as a problem.
std::string parseProblem(const std::string& inputName, const std::string& what) {
  std::string_view rest = what;
  if (rest.rfind(inputName + ":", 0) == 0) {
    rest.remove_prefix(inputName.size() + 1);
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits > 0) {
      std::int64_t line = std::stoll(std::string(rest.substr(0, digits)));
      rest.remove_prefix(digits);
      if (!rest.empty() && rest[0] == ':') {  // a column number
        rest.remove_prefix(1);
        while (!rest.empty() && rest[0] >= '0' && rest[0] <= '9') rest.remove_prefix(1);
        if (!rest.empty() && rest[0] == ':') rest.remove_prefix(1);
      }
      while (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
      return problemAt(inputName, line, "not readable as mmCIF: " + std::string(rest));
    }
  }
  return problemAt(inputName, 0, "not readable as mmCIF: " + what);
}

// Where `text` holds its first byte that CIF allows nowhere (a control
// character other than tab, line feed and carriage return), or npos.
std::size_t firstForbiddenByte(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7f) return at;
  }
  return std::string::npos;
}

// That byte, named as the character it is, on its line.
std::string forbiddenByteProblem(const std::string& inputName, const std::string& text,
                                 std::size_t at) {
  const auto line =
      1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  return problemAt(
      inputName, line,
      "not readable as mmCIF: the character " + text.substr(at, 1) + " is not allowed");
}

// Whether a row belongs to the polymer: its label_seq_id is not '.'. A file
// that marks no row so (gemmi writes a PDB file without SEQRES records that
// way) has no such mark: its ATOM rows are the polymer's, as in a PDB file,
// or every row where group_PDB is missing too.
bool isPolymerRow(const cif::Table& table, const cif::Table::Row& row, bool sequenceMarked) {
  if (sequenceMarked) return row.has2(LABEL_SEQ);
  if (table.has_column(GROUP)) return cif::as_string(row[GROUP]) == "ATOM";
  return true;
}

// Whether any row has a label_seq_id.
bool marksSequence(cif::Table& table) {
  if (!table.has_column(LABEL_SEQ)) return false;
  for (std::size_t i = 0; i < table.length(); ++i) {
    if (table[static_cast<int>(i)].has2(LABEL_SEQ)) return true;
  }
  return false;
}

bool readAtoms(cif::Document& document, const std::string& inputName, const TraceChoices& choices,
               ConvertedInput& model, ConversionProblems& problems) {
  PolymerTrace trace(model, choices);
  bool tableFound = false;
  bool modelFound = false;
  for (cif::Block& block : document.blocks) {
    cif::Table table = block.find("_atom_site.", TAGS);
    if (!table.ok()) continue;
    tableFound = true;
    int loopLine = table.loop_item ? table.loop_item->line_number : 0;
    const bool sequenceMarked = marksSequence(table);
    auto rowProblem = [&](std::size_t i, const std::string& text) {
      std::string where = "row " + std::to_string(i + 1) + " of _atom_site";
      if (loopLine > 0) where += " (the loop of line " + std::to_string(loopLine) + ")";
      problems.push_back(problemAt(inputName, 0, where + ": " + text));
    };
    // The wanted model's rows: those of model number choices.model, or of
    // the first row's model.
    std::string wantedModel;
    bool modelKnown = choices.model > 0;
    // The residue being read (chain, residue number and insertion code) and
    // the row of its traced atom so far.
    std::string residueChain, residueKey[3];
    bool residueOpen = false;
    int residueAtom = -1;
    std::size_t residueRow = 0;
    auto endResidue = [&]() {
      if (!residueOpen || residueAtom < 0) return;
      residueOpen = false;
      if (!trace.tracesChain(residueChain)) {
        trace.endChain();
        return;
      }
      cif::Table::Row row = table[static_cast<int>(residueRow)];
      std::string residue = valueOf(row, AUTH_SEQ, LABEL_SEQ);
      if (!readWholeNumber(residue)) {
        rowProblem(residueRow, "the residue number is not a whole number: '" + residue + "'");
        return;
      }
      DotField fields[3];
      for (int axis = 0; axis < 3; ++axis) {
        const std::string& text = row[static_cast<std::size_t>(axis)];
        std::optional<double> value = readDecimal(text);
        if (!value || !(std::fabs(*value) < VALUE_LIMIT)) {
          rowProblem(residueRow, std::string(AXIS_TAGS[axis]) +
                                     (value ? " is out of range: '" : " is not a number: '") +
                                     text + "'");
          return;
        }
        fields[axis] = {dotFieldText(text, *value), *value};
      }
      if (problems.empty()) trace.add(residueChain, residueAtom, fields[0], fields[1], fields[2]);
    };
    for (std::size_t i = 0; i < table.length(); ++i) {
      cif::Table::Row row = table[static_cast<int>(i)];
      // A model number is a plain integer: its text as the file writes it.
      const std::string_view modelNumber = rawValueOf(row, MODEL, MODEL);
      if (!modelKnown) {
        wantedModel.assign(modelNumber);
        modelKnown = true;
      }
      const bool inModel = choices.model > 0 ? readWholeNumber(modelNumber) == choices.model
                                             : modelNumber == wantedModel;
      if (!inModel) continue;
      modelFound = true;
      if (!isPolymerRow(table, row, sequenceMarked)) continue;
      // A residue: the rows of one chain, residue number and insertion code.
      const std::string_view chain = rawValueOf(row, AUTH_ASYM, LABEL_ASYM);
      const std::string_view number = rawValueOf(row, AUTH_SEQ, LABEL_SEQ);
      const std::string_view insertion = rawValueOf(row, INSERTION, INSERTION);
      if (!residueOpen || chain != residueKey[0] || number != residueKey[1] ||
          insertion != residueKey[2]) {
        endResidue();
        residueOpen = true;
        residueKey[0].assign(chain);
        residueKey[1].assign(number);
        residueKey[2].assign(insertion);
        residueChain = valueOf(row, AUTH_ASYM, LABEL_ASYM);
        residueAtom = -1;
      }
      const std::string_view rawAtom = rawValueOf(row, AUTH_ATOM, LABEL_ATOM);
      const bool quoted = !rawAtom.empty() && (rawAtom[0] == '\'' || rawAtom[0] == '"');
      const std::string atomName = quoted ? cif::as_string(std::string(rawAtom)) : std::string();
      const std::string_view name = quoted ? std::string_view(atomName) : rawAtom;
      const int atom = trace.atomIndex(name);
      if (atom >= 0 && (residueAtom < 0 || atom < residueAtom) &&
          name != valueOf(row, AUTH_COMP, LABEL_COMP)) {
        residueAtom = atom;
        residueRow = i;
      }
    }
    endResidue();
    break;  // the first block with atoms is the model
  }
  if (!problems.empty()) return false;
  if (!tableFound) {
    problems.push_back(problemAt(inputName, 0, "no _atom_site table with coordinates"));
    return false;
  }
  if (choices.model > 0 && !modelFound) {
    problems.push_back(
        problemAt(inputName, 0, "no model " + std::to_string(choices.model) + " in the file"));
    return false;
  }
  if (trace.count() == 0) {
    problems.push_back(problemAt(inputName, 0, trace.nothingTracedText()));
    return false;
  }
  return true;
}

}  // namespace

bool canReadMmcif() { return true; }

bool readMmcif(LineSource& in, const std::string& inputName, const TraceChoices& trace,
               ConvertedInput& model, ConversionProblems& problems) {
  std::string text;
  std::string_view block;
  ReadStatus status;
  while ((status = in.readBlock(block)) == ReadStatus::OK) text.append(block);
  if (status == ReadStatus::ERROR) {
    model.readError = true;
    problems.push_back(problemAt(inputName, 0, "the file cannot be read"));
    return false;
  }
  // gemmi's parser knows line feeds only: the carriage returns that end the
  // lines of an old Mac file become line feeds.
  bool known = false;
  if (lineEndOf(text, known) == '\r') std::replace(text.begin(), text.end(), '\r', '\n');
  // Outside quotes gemmi's parser stops at a NUL or another control
  // character and reports a fault of the table it was in ("Wrong number of
  // values in the loop"): such a byte is reported itself, on its line. A
  // NUL is refused wherever it is (no CIF file holds one); another control
  // character only when the file does not parse.
  const std::size_t forbidden = firstForbiddenByte(text);
  if (forbidden != std::string::npos && text[forbidden] == '\0') {
    problems.push_back(forbiddenByteProblem(inputName, text, forbidden));
    return false;
  }
  cif::Document document;
  try {
    document = cif::read_memory(text.data(), text.size(), inputName.c_str());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    problems.push_back(forbidden != std::string::npos
                           ? forbiddenByteProblem(inputName, text, forbidden)
                           : parseProblem(inputName, e.what()));
    return false;
  }
  text = std::string();  // the document holds what is needed
  return readAtoms(document, inputName, trace, model, problems);
}

}  // namespace huva
