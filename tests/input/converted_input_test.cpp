/*
 * Checks that inputKindOf picks the reader from the end of the file name alone, ignoring case and
 * falling back to DOTS for an ending it does not know.
 */
#include "input/converted_input.h"

#include <gtest/gtest.h>

namespace huva {
namespace {

// The dot is part of the ending, so "pdb" is DOTS while ".swc" is SWC. One ".gz" at most comes
// off: "x.pdb.gz.gz" leaves "x.pdb.gz", which is DOTS.
TEST(ConvertedInputTest, KindByTheNameInAnyCase) {
  struct Case {
    const char* name;
    InputKind kind;
  } cases[] = {
      {"1hpv.pdb", InputKind::PDB},
      {"PDB1HPV.ENT", InputKind::PDB},
      {"x.Pdb", InputKind::PDB},
      {"1tii.cif", InputKind::MMCIF},
      {"1TII.mmCIF", InputKind::MMCIF},
      {"cell.swc", InputKind::SWC},
      {"CELL.SWC", InputKind::SWC},
      {"huva.huv", InputKind::DOTS},
      {"pdb", InputKind::DOTS},
      {"x.pdb.huv", InputKind::DOTS},
      {"x.pdbx", InputKind::DOTS},
      {".swc", InputKind::SWC},
      {"", InputKind::DOTS},
      // A compressed file's reader is chosen by the name without its ".gz".
      {"x.cif.gz", InputKind::MMCIF},
      {"1HPV.PDB.GZ", InputKind::PDB},
      {"cell.swc.Gz", InputKind::SWC},
      {"x.huv.gz", InputKind::DOTS},
      {"x.gz", InputKind::DOTS},
      {"x.pdb.gz.gz", InputKind::DOTS},
      {".gz", InputKind::DOTS},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kind, inputKindOf(c.name)) << c.name;
}

}  // namespace
}  // namespace huva
