/*
 * Runs mmCIF text held in memory through readMmcif and compares the dot text, strand keys and
 * problem messages that come back. A test usually appends rows to HEAD, passes the text to
 * convertMmcif and inspects the Conversion. The tests that need the parser skip themselves where
 * canReadMmcif() is false, and the last test skips itself where it is true, so a build runs one
 * group or the other.
 */
#include "input/mmcif_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/reader_conversion.h"

namespace huva {
namespace {

using namespace std::string_view_literals;

// GTEST_SKIP returns from the function it stands in, so this has to expand inside the test body; a
// helper function would leave only itself and the test would run on.
#define SKIP_WITHOUT_MMCIF() \
  if (!canReadMmcif()) GTEST_SKIP() << "built without mmCIF input (-DHUVA_MMCIF=OFF)"

// The name test.cif given here is the one the expected messages below begin with.
Conversion convertMmcif(const std::string& text, const TraceChoices& choices = {}) {
  return convertText(text,
                     [&](LineSource& in, ConvertedInput& model, ConversionProblems& problems) {
                       return readMmcif(in, "test.cif", choices, model, problems);
                     });
}

const std::string HEAD =
    "data_TEST\n"
    "#\n"
    "loop_\n"
    "_atom_site.group_PDB\n"
    "_atom_site.id\n"
    "_atom_site.type_symbol\n"
    "_atom_site.label_atom_id\n"
    "_atom_site.label_alt_id\n"
    "_atom_site.label_comp_id\n"
    "_atom_site.label_asym_id\n"
    "_atom_site.label_seq_id\n"
    "_atom_site.pdbx_PDB_ins_code\n"
    "_atom_site.Cartn_x\n"
    "_atom_site.Cartn_y\n"
    "_atom_site.Cartn_z\n"
    "_atom_site.auth_seq_id\n"
    "_atom_site.auth_asym_id\n"
    "_atom_site.pdbx_PDB_model_num\n";

// The chain and residue number are the author's (auth_asym_id, auth_seq_id),
// not the label ones; alternate locations, insertion codes, a 7.6 Å gap and
// later models as in a PDB file; the polymer's rows are those with a
// label_seq_id (the modified residue MSE, not the calcium ion).
TEST(MmcifReaderTest, TheCalphaTraceByTheAuthorsNumbers) {
  SKIP_WITHOUT_MMCIF();
  // Along chain P the x values 1.0, 4.8, 8.6 and 12.4 are 3.8 Å apart and stay together, then 20.0
  // starts a new strand. Row 5 shares residue number 11 with row 3, but its insertion code A makes
  // it a residue of its own. Row 10 belongs to model 2 and is left out.
  std::string text = HEAD +
                     "ATOM 1 N N . ALA A 1 ? 0.000 0.000 0.000 10 P 1\n"
                     "ATOM 2 C CA . ALA A 1 ? 1.000 2.000 3.000 10 P 1\n"
                     "ATOM 3 C CA A SER A 2 ? 4.800 2.000 3.000 11 P 1\n"
                     "ATOM 4 C CA B SER A 2 ? 4.900 2.000 3.000 11 P 1\n"
                     "ATOM 5 C CA . GLY A 3 A 8.600 2.000 3.000 11 P 1\n"
                     "HETATM 6 C CA . MSE A 4 ? 1.24e1 2.000 3.000 12 P 1\n"
                     "ATOM 7 C CA . LYS A 5 ? 20.000 2.000 3.000 15 P 1\n"
                     "ATOM 8 C CA . VAL B 1 ? 0.000 9.000 3.000 1 Q 1\n"
                     "HETATM 9 CA CA . CA C . ? 5.000 5.000 5.000 101 Q 1\n"
                     "ATOM 10 C CA . VAL B 2 ? 0.000 12.800 3.000 2 Q 2\n"
                     "#\n";
  Conversion c = convertMmcif(text);
  ASSERT_TRUE(c.ok) << c.problems.front();
  // Coordinates keep the spelling of the file, so 1.24e1 is not rewritten as 12.4; the fourth
  // field is the radius used when none is chosen. An empty line separates strands.
  EXPECT_EQ(
      "1.000 2.000 3.000 1.0\n4.800 2.000 3.000 1.0\n8.600 2.000 3.000 1.0\n1.24e1 2.000 3.000 "
      "1.0\n"
      "\n20.000 2.000 3.000 1.0\n\n0.000 9.000 3.000 1.0\n",
      c.model.dots);
  EXPECT_EQ((std::vector<std::string>{"P", "P", "Q"}), c.model.strandKeys);
}

TEST(MmcifReaderTest, Faults) {
  SKIP_WITHOUT_MMCIF();
  struct Case {
    std::string text;
    std::string problem;
  } cases[] = {
      {HEAD + "ATOM 1 C CA . ALA A 1 ? 1.0 ? 3.0 1 A 1\n",
       "test.cif: row 1 of _atom_site (the loop of line 3): Cartn_y is not a number: '?'"},
      {HEAD + "ATOM 1 C CA . ALA A 1 ? 1.0 2.0 1e150 1 A 1\n",
       "test.cif: row 1 of _atom_site (the loop of line 3): Cartn_z is out of range: '1e150'"},
      {HEAD + "ATOM 1 C N . ALA A 1 ? 1.0 2.0 3.0 1 A 1\n",
       "test.cif: no atom CA or P of a polymer residue in the first model"},
      {"data_TEST\n_cell.length_a 10\n", "test.cif: no _atom_site table with coordinates"},
      {"data_TEST\nloop_\n_atom_site.id\n_atom_site.Cartn_x\n1\n",
       "test.cif, line 2: not readable as mmCIF: Wrong number of values in the loop"},
      {"not a cif file\n", "test.cif, line 1: not readable as mmCIF: "},
  };
  for (const Case& c : cases) {
    Conversion result = convertMmcif(c.text);
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(1u, result.problems.size()) << c.text;
    // rfind from position 0 tests for a beginning only, because the last case leaves off the
    // parser's own wording.
    EXPECT_EQ(0u, result.problems[0].rfind(c.problem, 0)) << result.problems[0];
  }
}

// Residue numbers at the ends of 64 bits play no part: atoms 1 Å apart are
// one strand, whatever their numbers.
TEST(MmcifReaderTest, ResidueNumbersAtTheEndsOf64Bits) {
  SKIP_WITHOUT_MMCIF();
  // From row 2 to row 3 the number goes from the largest 64-bit value to the smallest, so a signed
  // difference between them would overflow. The expected text has no empty line, hence no break
  // there.
  Conversion c = convertMmcif(HEAD +
                              "ATOM 1 C CA . ALA A 1 ? 1.0 0.0 0.0 9223372036854775806 A 1\n"
                              "ATOM 2 C CA . ALA A 2 ? 2.0 0.0 0.0 9223372036854775807 A 1\n"
                              "ATOM 3 C CA . ALA A 3 ? 3.0 0.0 0.0 -9223372036854775808 A 1\n"
                              "ATOM 4 C CA . ALA A 4 ? 4.0 0.0 0.0 -9223372036854775807 A 1\n");
  ASSERT_TRUE(c.ok) << c.problems.front();
  EXPECT_EQ("1.0 0.0 0.0 1.0\n2.0 0.0 0.0 1.0\n3.0 0.0 0.0 1.0\n4.0 0.0 0.0 1.0\n", c.model.dots);
}

// A nucleic acid by its P atoms; --model by pdbx_PDB_model_num; --chains by
// auth_asym_id; --atoms; a missing model said so.
TEST(MmcifReaderTest, NucleotidesModelsAndChains) {
  SKIP_WITHOUT_MMCIF();
  // The P atoms of chain R lie 8.5 - 2.0 = 6.5 Å apart, too far for two CA atoms but still one
  // strand for P. Residue 1 of R has no P and gives no dot.
  const std::string rows = HEAD +
                           "ATOM 1 O O5' . DA A 1 ? 0.0 0.0 0.0 1 R 1\n"
                           "ATOM 2 P P . DG A 2 ? 2.0 0.0 0.0 2 R 1\n"
                           "ATOM 3 P P . DC A 3 ? 8.5 0.0 0.0 3 R 1\n"
                           "ATOM 4 C CA . ALA B 1 ? 0.0 9.0 0.0 1 S 1\n"
                           "ATOM 5 C CB . ALA B 1 ? 1.0 9.0 0.0 1 S 1\n"
                           "ATOM 6 P P . DG A 2 ? 2.0 5.0 0.0 2 R 7\n"
                           "ATOM 7 P P . DC A 3 ? 8.5 5.0 0.0 3 R 7\n";
  Conversion c = convertMmcif(rows);
  ASSERT_TRUE(c.ok) << c.problems.front();
  EXPECT_EQ("2.0 0.0 0.0 1.0\n8.5 0.0 0.0 1.0\n\n0.0 9.0 0.0 1.0\n", c.model.dots);
  EXPECT_EQ((std::vector<std::string>{"R", "S"}), c.model.strandKeys);
  EXPECT_TRUE(c.model.tracedOtherAtoms);
  TraceChoices choices;
  // 7 is the number written in the rows, not a position: the file holds just two models.
  choices.model = 7;
  c = convertMmcif(rows, choices);
  ASSERT_TRUE(c.ok) << c.problems.front();
  EXPECT_EQ("2.0 5.0 0.0 1.0\n8.5 5.0 0.0 1.0\n", c.model.dots);
  // The same choices are used again, so the model must go back to 0, the first one; model 7 has no
  // rows of chain S. With CB listed before CA, the residue gives its CB at x = 1.0 and not its CA
  // at 0.0.
  choices.model = 0;
  choices.chains = {"S"};
  choices.atoms = {"CB", "CA"};
  c = convertMmcif(rows, choices);
  ASSERT_TRUE(c.ok) << c.problems.front();
  EXPECT_EQ("1.0 9.0 0.0 1.0\n", c.model.dots);
  choices = {};
  // The file has a second model, but it is numbered 7, so asking for 2 fails.
  choices.model = 2;
  c = convertMmcif(rows, choices);
  EXPECT_EQ((ConversionProblems{"test.cif: no model 2 in the file"}), c.problems);
}

// A byte CIF does not allow is reported as the character it is, on its
// line: a NUL anywhere, even in quotes; another control character where it
// stops the parse. Quoted bytes of a value are shown as \\xNN.
TEST(MmcifReaderTest, BytesCifDoesNotAllow) {
  SKIP_WITHOUT_MMCIF();
  const std::string row = "ATOM 1 C CA . ALA A 1 ? 1.0 2.0 3.0 1 A 1\n";
  struct Case {
    std::string text;
    std::string problem;
  } cases[] = {
      {HEAD + row + std::string("ATOM 2 C CA . A\0LA A 2 ? 4.0 2.0 3.0 2 A 1\n"sv),
       "test.cif, line 20: not readable as mmCIF: the character \\x00 is not allowed"},
      {HEAD + row + std::string("ATOM 2 C CA . 'A\0LA' A 2 ? 4.0 2.0 3.0 2 A 1\n"sv),
       "test.cif, line 20: not readable as mmCIF: the character \\x00 is not allowed"},
      {HEAD + row + "ATOM 2 C CA . ALA A 2 ? 4\x01.0 2.0 3.0 2 A 1\n",
       "test.cif, line 20: not readable as mmCIF: the character \\x01 is not allowed"},
      {HEAD + row + "ATOM 2 C CA . ALA A 2 ? 4.0 2.0 3.0 '2\x01\xe9' A 1\n",
       "test.cif: row 2 of _atom_site (the loop of line 3): the residue number is not a whole "
       "number: '2\\x01\\xe9'"},
  };
  for (const Case& c : cases) {
    Conversion result = convertMmcif(c.text);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(std::vector<std::string>{c.problem}, result.problems);
  }
}

// A build without gemmi refuses every mmCIF file, saying why.
TEST(MmcifReaderTest, ABuildWithoutGemmiSaysSo) {
  // The reverse of SKIP_WITHOUT_MMCIF: only a build that cannot read the format has this message
  // to give.
  if (canReadMmcif()) GTEST_SKIP() << "this build reads mmCIF";
  Conversion c = convertMmcif("data_X\n");
  EXPECT_FALSE(c.ok);
  ASSERT_EQ(1u, c.problems.size());
  EXPECT_NE(std::string::npos, c.problems[0].find("built without mmCIF input"));
}

}  // namespace
}  // namespace huva
