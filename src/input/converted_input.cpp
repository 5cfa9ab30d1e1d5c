/*
 * Picks a file format from the input's name alone and hands the open source to the one reader for
 * that format, whose result is returned unchanged; the contents are not looked at here, so a
 * misnamed file goes to the wrong reader.
 */
#include "input/converted_input.h"

#include "input/mmcif_reader.h"
#include "input/pdb_reader.h"
#include "input/reader_kit.h"
#include "input/swc_reader.h"
#include "text/case_blind.h"

namespace huva {

InputKind inputKindOf(std::string_view name) {
  // Cuts one ending only, and only from this local view: "a.swc.gz.gz" becomes "a.swc.gz", matches
  // nothing below and counts as DOTS.
  if (endsWithInAnyCase(name, ".gz")) name.remove_suffix(3);
  if (endsWithInAnyCase(name, ".pdb") || endsWithInAnyCase(name, ".ent")) return InputKind::PDB;
  if (endsWithInAnyCase(name, ".cif") || endsWithInAnyCase(name, ".mmcif")) {
    return InputKind::MMCIF;
  }
  if (endsWithInAnyCase(name, ".swc")) return InputKind::SWC;
  return InputKind::DOTS;
}

std::string_view inputKindName(InputKind kind) {
  switch (kind) {
    case InputKind::PDB:
      return "PDB";
    case InputKind::MMCIF:
      return "mmCIF";
    case InputKind::SWC:
      return "SWC";
    case InputKind::DOTS:
      break;
  }
  return "dot";
}

bool convertInput(InputKind kind, LineSource& in, const std::string& inputName,
                  const TraceChoices& trace, std::uint64_t sizeHint, ConvertedInput& model,
                  ConversionProblems& problems) {
  switch (kind) {
    case InputKind::PDB:
      return readPdb(in, inputName, trace, model, problems);
    case InputKind::MMCIF:
      return readMmcif(in, inputName, trace, model, problems);
    case InputKind::SWC:
      // The trace choices have no effect on this form, and the size hint is passed on only here.
      return readSwc(in, inputName, sizeHint, model, problems);
    case InputKind::DOTS:
      break;
  }
  // DOTS ends here with the source unread and the model untouched; the message keeps the rule that
  // false comes with at least one problem.
  problems.push_back(problemAt(inputName, 0, "not a PDB, mmCIF or SWC file"));
  return false;
}

}  // namespace huva
