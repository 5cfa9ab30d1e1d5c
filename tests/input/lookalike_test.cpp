/*
 * Hands lookalikeOf the opening text of a file, case by case, and checks the kind word it gives,
 * or that it gives none. Heads may be empty, end without a line feed, or use CR or CRLF line ends.
 * One row that breaks the pattern, such as four fields after a row of seven, is expected to turn
 * the answer to none.
 */
#include "input/lookalike.h"

#include <gtest/gtest.h>

#include <string>

namespace huva {
namespace {

TEST(LookalikeTest, TheFirstLinesTellTheKind) {
  struct Case {
    std::string head;
    const char* kind;  // the --kind word, or nullptr for none
  } cases[] = {
      {"HEADER    PLANT PROTEIN\nATOM      1  N   THR A   1\n", "pdb"},
      {"REMARK\nREMARK\nHETATM    1  O   HOH A   1\n", "pdb"},
      {"ATOM      1  N   THR A   1\rATOM      2  CA  THR A   1\r", "pdb"},
      {std::string(70, '\n') + "ATOM      1  N   THR A   1\n", nullptr},  // past line 64
      {"ATOMS are small\n", nullptr},
      {"# written by gemmi\n\ndata_1TII\n#\nloop_\nATOM   1 N\n", "mmcif"},
      {"_cell.length_a 10\ndata_1TII\n", nullptr},
      {"# soma\n1 1 0 0 0 5 -1\n2 3 10 0 0 1.5 1\n", "swc"},
      {"1 1 0 0 0 5 -1\r\n2 3 10 0 0 1.5 1", "swc"},
      {"# six fields\n1 1 0 0 0 5\n", nullptr},
      {"# a mixture\n1 1 0 0 0 5 -1\n0 0 0 1\n", nullptr},
      {"# comments only\n# and more\n", nullptr},
      {"0 0 0 1\n1 2 x 4\n", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    std::optional<Lookalike> like = lookalikeOf(c.head);
    if (c.kind == nullptr) {
      EXPECT_FALSE(like) << c.head;
    } else {
      // ASSERT leaves the test here if there is no answer, so the next line does not dereference
      // an empty optional.
      ASSERT_TRUE(like) << c.head;
      EXPECT_EQ(c.kind, like->kind) << c.head;
    }
  }
}

}  // namespace
}  // namespace huva
