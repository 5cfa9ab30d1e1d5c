#include "input/pdb_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "input/reader_conversion.h"

namespace huva {
namespace {

Conversion convertPdb(const std::string& text, std::string_view radius = "1.9") {
  return convertText(text, [&](LineSource& in, ConvertedInput& model, ConversionProblems& problems) {
    return readPdb(in, "test.pdb", radius, model, problems);
  });
}

// One ATOM or HETATM record in the PDB's columns.
std::string atom(const char* record, const char* name, char altLoc, const char* residue, char chain,
                 int number, char insertion, const char* x, const char* y, const char* z,
                 const char* tail = "  1.00 20.00           C") {
  char line[200];
  std::snprintf(line, sizeof line, "%-6s%5d %-4s%c%3s %c%4d%c   %8s%8s%8s%s", record, 1, name,
                altLoc, residue, chain, number, insertion, x, y, z, tail);
  return line;
}

// A file with the ordinary oddities: records around the atoms, ANISOU,
// hetero atoms (a modified residue taken, water and a calcium ion not),
// alternate locations, an insertion code, a gap, TER, a chain change, a
// blank chain, CRLF line ends, a short line, columns 73-80 in use, lower-case
// residue names, and a second model that is left out.
TEST(PdbReaderTest, TheCalphaTraceOfAFileInTheWild) {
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
  Conversion c = convertPdb(text, "2.5");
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
  EXPECT_EQ((std::vector<std::string>{"A", "A", "A", "B", ""}), c.model.strandKeys);
  EXPECT_EQ(10, c.model.dotCount);
}

TEST(PdbReaderTest, AFileWithoutEndRecordsOrLineFeedAtTheEnd) {
  Conversion c = convertPdb(atom("ATOM", " CA", ' ', "ALA", 'A', 1, ' ', "1.5", "2", "-3"));
  ASSERT_TRUE(c.ok);
  EXPECT_EQ("1.5 2 -3 1.9\n", c.model.dots);
}

TEST(PdbReaderTest, FaultsWithTheirLines) {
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
       {"test.pdb: no C-alpha atom (atom CA of an amino-acid residue) in the first model"}},
      {"", {"test.pdb: no C-alpha atom (atom CA of an amino-acid residue) in the first model"}},
  };
  for (const Case& c : cases) {
    Conversion result = convertPdb(c.text);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(c.problems, result.problems);
  }
}

TEST(PdbReaderTest, AminoAcidNames) {
  for (const char* name : {"ALA", "gly", "MSE", " HIS", "HID", "UNK", "SEP"}) {
    EXPECT_TRUE(isAminoAcid(name)) << name;
  }
  for (const char* name : {"HOH", " CA", "NAG", "DA", "A", "", "ALAN"}) {
    EXPECT_FALSE(isAminoAcid(name)) << name;
  }
}

}  // namespace
}  // namespace huva
