#include "input/mmcif_reader.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

#include <gemmi/cif.hpp>

#include "input/pdb_reader.h"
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
  MODEL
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
                                       "?pdbx_PDB_model_num"};
const char* const AXIS_TAGS[3] = {"Cartn_x", "Cartn_y", "Cartn_z"};

// The value of the first of two columns that has one; empty when neither has.
std::string valueOf(const cif::Table::Row& row, std::size_t first, std::size_t second) {
  if (row.has2(first)) return cif::as_string(row[first]);
  if (row.has2(second)) return cif::as_string(row[second]);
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

bool readAtoms(cif::Document& document, const std::string& inputName, std::string_view atomRadius,
               ConvertedInput& model, ConversionProblems& problems) {
  CalphaTrace trace(model, atomRadius);
  bool tableFound = false;
  for (cif::Block& block : document.blocks) {
    cif::Table table = block.find("_atom_site.", TAGS);
    if (!table.ok()) continue;
    tableFound = true;
    int loopLine = table.loop_item ? table.loop_item->line_number : 0;
    std::string firstModel;
    bool modelKnown = false;
    for (std::size_t i = 0; i < table.length(); ++i) {
      cif::Table::Row row = table[static_cast<int>(i)];
      std::string modelNumber = row.has2(MODEL) ? cif::as_string(row[MODEL]) : std::string();
      if (!modelKnown) {
        firstModel = modelNumber;
        modelKnown = true;
      } else if (modelNumber != firstModel) {
        continue;
      }
      if (valueOf(row, AUTH_ATOM, LABEL_ATOM) != "CA" ||
          !isAminoAcid(valueOf(row, AUTH_COMP, LABEL_COMP))) {
        continue;
      }
      auto rowProblem = [&](const std::string& text) {
        std::string where = "row " + std::to_string(i + 1) + " of _atom_site";
        if (loopLine > 0) where += " (the loop of line " + std::to_string(loopLine) + ")";
        problems.push_back(problemAt(inputName, 0, where + ": " + text));
      };
      std::string residue = valueOf(row, AUTH_SEQ, LABEL_SEQ);
      std::optional<std::int64_t> residueNumber = readWholeNumber(residue);
      if (!residueNumber) {
        rowProblem("the residue number is not a whole number: '" + residue + "'");
        continue;
      }
      DotField fields[3];
      bool sound = true;
      for (int axis = 0; axis < 3 && sound; ++axis) {
        const std::string& text = row[static_cast<std::size_t>(axis)];
        std::optional<double> value = readDecimal(text);
        if (!value || !(std::fabs(*value) < VALUE_LIMIT)) {
          rowProblem(std::string(AXIS_TAGS[axis]) +
                     (value ? " is out of range: '" : " is not a number: '") + text + "'");
          sound = false;
        } else {
          fields[axis] = {dotFieldText(text, *value), *value};
        }
      }
      if (!sound) continue;
      std::string insertion = row.has2(INSERTION) ? cif::as_string(row[INSERTION]) : "";
      trace.add(valueOf(row, AUTH_ASYM, LABEL_ASYM), *residueNumber, insertion, fields[0],
                fields[1], fields[2]);
    }
    break;  // the first block with atoms is the model
  }
  if (!problems.empty()) return false;
  if (!tableFound) {
    problems.push_back(problemAt(inputName, 0, "no _atom_site table with coordinates"));
    return false;
  }
  if (trace.count() == 0) {
    problems.push_back(problemAt(
        inputName, 0, "no C-alpha atom (atom CA of an amino-acid residue) in the first model"));
    return false;
  }
  return true;
}

}  // namespace

bool canReadMmcif() { return true; }

bool readMmcif(LineSource& in, const std::string& inputName, std::string_view atomRadius,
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
  return readAtoms(document, inputName, atomRadius, model, problems);
}

}  // namespace huva
