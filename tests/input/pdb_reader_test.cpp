/*
 * Runs PDB text through readPdb and compares the dot text, strand keys and problem messages.
 * Records are laid out in fixed columns by atom(), joined into a file, and converted by
 * convertPdb; TraceChoices select the model, chains, atoms and radius. The tests go from one file
 * with many oddities to faults, then to the rules for breaking a strand, and last to choosing a
 * model. In the dot text an empty line separates strands, and strandKeys holds the chain of each.
 */
#include "input/pdb_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/reader_conversion.h"

namespace huva {
namespace {

// The expected messages begin with the name test.pdb given here.
Conversion convertPdb(const std::string& text, const TraceChoices& choices = {}) {
  return convertText(text,
                     [&](LineSource& in, ConvertedInput& model, ConversionProblems& problems) {
                       return readPdb(in, "test.pdb", choices, model, problems);
                     });
}

// The radius is passed as text, and the same text is expected as the fourth field of the dots.
TraceChoices radius(const char* text) {
  TraceChoices choices;
  choices.atomRadius = text;
  return choices;
}

// One ATOM or HETATM record in the PDB's columns.
std::string atom(const char* record, const char* name, char altLoc, const char* residue, char chain,
                 int number, char insertion, const char* x, const char* y, const char* z,
                 const char* tail = "  1.00 20.00           C") {
  // snprintf cuts a record at 199 characters instead of writing past the array.
  char line[200];
  // The widths put the residue number in columns 23-26, X in 31-38, Y in 39-46 and Z in 47-54,
  // with the tail from 55 on. They are minimum widths: a longer argument shifts what follows it.
  // The name is left-aligned from column 13, so " CA" is an alpha carbon and "CA" calcium.
  // Coordinates are text so that a test can pass one that is no number.
  std::snprintf(line, sizeof line, "%-6s%5d %-4s%c%3s %c%4d%c   %8s%8s%8s%s", record, 1, name,
                altLoc, residue, chain, number, insertion, x, y, z, tail);
  return line;
}

// A file with the ordinary oddities: records around the atoms, ANISOU,
// hetero atoms (a modified residue inside its chain taken, water and a
// calcium ion not), alternate locations, an insertion code, a gap of 7.6 Å,
// TER, a chain change, a blank chain, CRLF line ends, a short line, columns
// 73-80 in use, lower-case residue names, and a second model that is left
// out.
TEST(PdbReaderTest, TheCalphaTraceOfAFileInTheWild) {
  // The steps in x of chain A are 3.8 Å from 1.0 to 12.4, then 7.6 to 20.0, which breaks the
  // strand. From 23.8 to 27.6 it is 3.8 again, so only the TER between them makes the third
  // strand. The line cut to 54 characters still holds all of Z and is read.
  std::string text =
      "HEADER    TEST                                    01-JAN-00   1XYZ      1XYZ   1\n"
      "REMARK   2 RESOLUTION. 2.00 ANGSTROMS.\r\n"
      "MODEL        1\n" +
      atom("ATOM", " N", ' ', "ALA", 'A', 1, ' ', "0.000", "0.000", "0.000") + "\n" +
      atom("ATOM", " CA", ' ', "ALA", 'A', 1, ' ', "1.000", "2.000", "3.000",
           "  1.00 20.00      1XYZ 187") +
      "\n" + "ANISOU    2  CA  ALA A   1     2406   1892   1614    198    519   -328       C\n" +
      atom("ATOM", " CA", 'A', "SER", 'A', 2, ' ', "4.800", "2.000", "3.000") + "\r\n" +
      atom("ATOM", " CA", 'B', "SER", 'A', 2, ' ', "4.900", "2.100", "3.000") + "\n" +
      atom("ATOM", " CA", ' ', "GLY", 'A', 2, 'A', "8.600", "2.000", "3.000") + "\n" +
      atom("HETATM", " CA", ' ', "MSE", 'A', 3, ' ', "12.400", "2.000", "3.000") + "\n" +
      atom("ATOM", " CA", ' ', "LYS", 'A', 7, ' ', "20.000", "2.000", "3.000").substr(0, 54) +
      "\n" +  // after a gap, and cut after Z
      atom("ATOM", " CA", ' ', "lys", 'A', 8, ' ', "23.800", "2.000", "3.000") + "\n" +
      "TER      10      LYS A   8\n" +
      atom("ATOM", " CA", ' ', "VAL", 'A', 9, ' ', "27.600", "2.000", "3.000") + "\n" +
      atom("ATOM", " CA", ' ', "VAL", 'B', 1, ' ', "0.000", "9.000", "3.000") + "\n" +
      atom("ATOM", " CA", ' ', "VAL", 'B', 2, ' ', "0.000", "12.800", "3.000") + "\n" +
      atom("ATOM", " CA", ' ', "VAL", ' ', 1, ' ', "0.000", "-9.000", "-3.000") + "\n" +
      atom("HETATM", "CA", ' ', " CA", 'B', 101, ' ', "5.000", "5.000", "5.000") + "\n" +
      atom("HETATM", " O", ' ', "HOH", 'B', 102, ' ', "6.000", "5.000", "5.000") + "\n" +
      "CONECT    1    2\n"
      "ENDMDL\n"
      "MODEL        2\n" +
      atom("ATOM", " CA", ' ', "VAL", ' ', 2, ' ', "0.000", "-12.800", "-3.000") + "\n" +
      "ENDMDL\n"
      "END\n";
  Conversion c = convertPdb(text, radius("2.5"));
  ASSERT_TRUE(c.ok) << c.problems.front();
  EXPECT_EQ(
      "1.000 2.000 3.000 2.5\n"
      "4.800 2.000 3.000 2.5\n"
      "8.600 2.000 3.000 2.5\n"
      "12.400 2.000 3.000 2.5\n"
      "\n"
      "20.000 2.000 3.000 2.5\n"
      "23.800 2.000 3.000 2.5\n"
      "\n"
      "27.600 2.000 3.000 2.5\n"
      "\n"
      "0.000 9.000 3.000 2.5\n"
      "0.000 12.800 3.000 2.5\n"
      "\n"
      "0.000 -9.000 -3.000 2.5\n",
      c.model.dots);
  // Chain A appears three times, once for each of its strands, and the blank chain has an empty
  // key.
  EXPECT_EQ((std::vector<std::string>{"A", "A", "A", "B", ""}), c.model.strandKeys);
  EXPECT_EQ(10, c.model.dotCount);
}

TEST(PdbReaderTest, AFileWithoutEndRecordsOrLineFeedAtTheEnd) {
  // The only line has no line feed and must still be read. The padding of the columns is dropped,
  // but the digits stay as written: "2" does not become "2.000".
  Conversion c = convertPdb(atom("ATOM", " CA", ' ', "ALA", 'A', 1, ' ', "1.5", "2", "-3"));
  ASSERT_TRUE(c.ok);
  EXPECT_EQ("1.5 2 -3 1.0\n", c.model.dots);
}

TEST(PdbReaderTest, FaultsWithTheirLines) {
  // The first case has three bad lines and expects three messages in file order, so reading goes
  // on after a fault. Its last line is cut at 50 characters, inside Z, and is reported as too
  // short rather than read as a shorter number. When no atom is found at all, the message names no
  // line.
  struct Case {
    std::string text;
    std::vector<std::string> problems;
  } cases[] = {
      {"REMARK\n" + atom("ATOM", " CA", ' ', "ALA", 'A', 1, ' ', "1.2.3", "2", "3") + "\n" +
           atom("ATOM", " CA", ' ', "ALA", 'A', 2, ' ', "1", "2", "") + "\n" +
           atom("ATOM", " CA", ' ', "ALA", 'A', 3, ' ', "1", "2", "3").substr(0, 50) + "\n",
       {"test.pdb, line 2: the X coordinate (columns 31-38) is not a number: '1.2.3'",
        "test.pdb, line 3: the Z coordinate (columns 47-54) is not a number: ''",
        "test.pdb, line 4: the line ends at column 50, before the Z coordinate does (column "
        "54)"}},
      // A number, but beyond what a dot file takes.
      {"ATOM      1  CA  ALA A   1       1.000  -1e300   3.000\n",
       {"test.pdb, line 1: the Y coordinate (columns 39-46) is out of range: '-1e300'"}},
      {"ATOM      1  CA  ALA A   X       1.000   2.000   3.000\n",
       {"test.pdb, line 1: the residue number (columns 23-26) is not a whole number: 'X'"}},
      {"HEADER\nATOM      1  N   ALA A   1       1.000   2.000   3.000\nEND\n",
       {"test.pdb: no atom CA or P of a polymer residue in the first model"}},
      {"", {"test.pdb: no atom CA or P of a polymer residue in the first model"}},
  };
  for (const Case& c : cases) {
    Conversion result = convertPdb(c.text);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(c.problems, result.problems);
  }
}

// A residue gives the first of the listed atoms it has; a strand breaks
// where the chain changes, at TER, and where two consecutive traced atoms
// lie farther apart than a bond allows, never where the numbers jump.
TEST(PdbReaderTest, TheTraceBreaksWhereTheChainBreaks) {
  // Makes the CA record of one residue at (x, y, 0), for the cases where only distance, chain and
  // number matter.
  auto ca = [](const char* residue, char chain, int number, double x, double y = 0) {
    // Two short texts, for x and y; atom() copies them into the line it returns, so they may end
    // with the lambda.
    char at[2][16];
    std::snprintf(at[0], sizeof at[0], "%.3f", x);
    std::snprintf(at[1], sizeof at[1], "%.3f", y);
    return atom("ATOM", " CA", ' ', residue, chain, number, ' ', at[0], at[1], "0.000") + "\n";
  };
  // As ca, but with the record and atom name free and y and z at 0, for hetero atoms, P and CB.
  auto named = [](const char* record, const char* name, const char* residue, char chain, int number,
                  double x) {
    char at[16];
    std::snprintf(at, sizeof at, "%.3f", x);
    return atom(record, name, ' ', residue, chain, number, ' ', at, "0.000", "0.000") + "\n";
  };
  TraceChoices cbFirst;
  // The order is the preference: CA is used only for a residue that has no CB.
  cbFirst.atoms = {"CB", "CA"};
  TraceChoices chainB;
  chainB.chains = {"B"};
  TraceChoices chainA;
  chainA.chains = {"A"};
  // Distances decide the breaks: 9.3 - 3.8 = 5.5 Å is over the 4.2 allowed between CA atoms, and
  // so is 8.401 - 4.2 = 4.201. Between P atoms 9.5 - 2 = 7.5 still holds, while 17.1 - 9.5 = 7.6
  // breaks. With CB first, residue 3 gives its CB at 16 and not its CA at 8, so the step from the
  // glycine at 4 is 12. In the last case the A atoms are 3.8 apart, yet the B residue between them
  // breaks the strand.
  struct Case {
    const char* what;
    std::string text;
    TraceChoices choices;
    std::string dots;
    // One key for each strand, so one more than the empty lines in dots.
    std::vector<std::string> keys;
  } cases[] = {
      {"a chain renumbered by +100 where nothing is missing is one strand",
       ca("ALA", 'A', 1, 0) + ca("ALA", 'A', 2, 3.8) + ca("ALA", 'A', 103, 7.6) +
           ca("ALA", 'A', 104, 11.4),
       {},
       "0.000 0.000 0.000 1.0\n3.800 0.000 0.000 1.0\n7.600 0.000 0.000 1.0\n"
       "11.400 0.000 0.000 1.0\n",
       {"A"}},
      {"two deleted residues renumbered to close the gap still break",
       ca("ALA", 'A', 1, 0) + ca("ALA", 'A', 2, 3.8) + ca("ALA", 'A', 3, 9.3) +
           ca("ALA", 'A', 4, 13.1),
       {},
       "0.000 0.000 0.000 1.0\n3.800 0.000 0.000 1.0\n\n9.300 0.000 0.000 1.0\n"
       "13.100 0.000 0.000 1.0\n",
       {"A", "A"}},
      {"4.2 Å is a bond, more is not",
       ca("GLY", 'A', 1, 0) + ca("GLY", 'A', 2, 4.2) + ca("GLY", 'A', 3, 8.401),
       {},
       "0.000 0.000 0.000 1.0\n4.200 0.000 0.000 1.0\n\n8.401 0.000 0.000 1.0\n",
       {"A", "A"}},
      {"a nucleic acid by its P atoms, 7.5 Å apart at most; a 5' end without P",
       named("ATOM", " O5'", " DA", 'C', 1, 0) + named("ATOM", " C1'", " DA", 'C', 1, 1) +
           named("ATOM", " P", " DG", 'C', 2, 2) + named("ATOM", " C1'", " DG", 'C', 2, 4) +
           named("ATOM", " P", " DC", 'C', 3, 9.5) + named("ATOM", " P", " DT", 'C', 4, 17.1),
       {},
       "2.000 0.000 0.000 1.0\n9.500 0.000 0.000 1.0\n\n17.100 0.000 0.000 1.0\n",
       {"C", "C"}},
      {"--atoms CB,CA: CB where a residue has one, CA of a glycine, 7.5 Å between them",
       named("ATOM", " CA", "ALA", 'A', 1, 0) + named("ATOM", " CB", "ALA", 'A', 1, 1) +
           named("ATOM", " CA", "GLY", 'A', 2, 4) + named("ATOM", " CA", "ALA", 'A', 3, 8) +
           named("ATOM", " CB", "ALA", 'A', 3, 16),
       cbFirst,
       "1.000 0.000 0.000 1.0\n4.000 0.000 0.000 1.0\n\n16.000 0.000 0.000 1.0\n",
       {"A", "A"}},
      {"HETATM residues count inside their chain's run only; ligands, ions, waters never",
       named("HETATM", " CA", "MSE", 'A', 0, -3.8) + ca("ALA", 'A', 1, 0) +
           named("HETATM", " CA", "MSE", 'A', 2, 3.8) + ca("ALA", 'A', 3, 7.6) +
           named("HETATM", " CA", "MSE", 'A', 4, 11.4) + named("HETATM", " O", "HOH", 'A', 5, 12) +
           "TER\n" + named("HETATM", " CA", "MSE", 'A', 6, 15) + ca("ALA", 'B', 1, 30) +
           named("ATOM", "CA", " CA", 'B', 2, 31) + ca("ALA", 'B', 3, 33.8) +
           named("HETATM", " P", "ATP", 'B', 4, 36) + named("HETATM", "CA", " CA", 'B', 5, 37),
       {},
       "0.000 0.000 0.000 1.0\n3.800 0.000 0.000 1.0\n7.600 0.000 0.000 1.0\n\n"
       "30.000 0.000 0.000 1.0\n33.800 0.000 0.000 1.0\n",
       {"A", "B"}},
      {"--chains B",
       ca("ALA", 'A', 1, 0) + ca("ALA", 'B', 1, 10) + ca("ALA", 'B', 2, 13.8),
       chainB,
       "10.000 0.000 0.000 1.0\n13.800 0.000 0.000 1.0\n",
       {"B"}},
      {"--chains A: a run of chain B between two of A breaks A",
       ca("ALA", 'A', 1, 0) + ca("ALA", 'B', 1, 10) + ca("ALA", 'A', 2, 3.8),
       chainA,
       "0.000 0.000 0.000 1.0\n\n3.800 0.000 0.000 1.0\n",
       {"A", "A"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // In the HETATM case, the MSE at 3.8 has ATOM residues of chain A on both sides and is taken;
    // those at -3.8 and 11.4 lie outside that run and are not. The calcium in chain B is left out
    // although its record says ATOM.
    Conversion c = convertPdb(k.text, k.choices);
    // The message is built only if the check fails; the test for empty keeps front() off an empty
    // list.
    ASSERT_TRUE(c.ok) << (c.problems.empty() ? "" : c.problems.front());
    EXPECT_EQ(k.dots, c.model.dots);
    EXPECT_EQ(k.keys, c.model.strandKeys);
  }
}

// The first model by default, the n-th with --model; a MODEL record ends
// the model before it, ENDMDL or not.
TEST(PdbReaderTest, OneModelOfMany) {
  // Model 1 has no ENDMDL and must end at the next MODEL record, or its dots would run on into
  // model 2. The atom at 9.000 comes after an ENDMDL and before the next MODEL, so it belongs to
  // no model and is expected in none of the results.
  const std::string models =
      "MODEL        1\n" + atom("ATOM", " CA", ' ', "ALA", 'A', 1, ' ', "1.000", "0", "0") + "\n" +
      "MODEL        2\n" + atom("ATOM", " CA", ' ', "ALA", 'A', 1, ' ', "2.000", "0", "0") + "\n" +
      "ENDMDL\n" + atom("ATOM", " CA", ' ', "ALA", 'A', 9, ' ', "9.000", "0", "0") + "\n" +
      "MODEL        3\n" + atom("ATOM", " CA", ' ', "ALA", 'A', 1, ' ', "3.000", "0", "0") + "\n";
  const struct {
    // 0 stands for no choice and gives the same dots as 1.
    std::int64_t model;
    std::string dots;
  } cases[] = {{0, "1.000 0 0 1.0\n"},
               {1, "1.000 0 0 1.0\n"},
               {2, "2.000 0 0 1.0\n"},
               {3, "3.000 0 0 1.0\n"}};
  for (const auto& k : cases) {
    TraceChoices choices;
    choices.model = k.model;
    Conversion c = convertPdb(models, choices);
    ASSERT_TRUE(c.ok) << k.model;
    EXPECT_EQ(k.dots, c.model.dots) << k.model;
  }
  TraceChoices fourth;
  fourth.model = 4;
  Conversion c = convertPdb(models, fourth);
  EXPECT_FALSE(c.ok);
  EXPECT_EQ((ConversionProblems{"test.pdb: no model 4 in the file"}), c.problems);
  TraceChoices choices;
  // The message has to repeat the choices made: the atom CB in place of the default CA or P, the
  // chains joined by "or", and the model by its number instead of "the first model".
  choices.model = 2;
  choices.chains = {"B", "C"};
  choices.atoms = {"CB"};
  c = convertPdb(models, choices);
  EXPECT_EQ((ConversionProblems{"test.pdb: no atom CB of a polymer residue of chain B or C in "
                                "model 2"}),
            c.problems);
}

}  // namespace
}  // namespace huva
