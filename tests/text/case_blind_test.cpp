#include "text/case_blind.h"

#include <gtest/gtest.h>

namespace huva {
namespace {

// Only ASCII letters have two cases: bytes above 127 (a Latin-1 or UTF-8
// letter) and the neighbours of 'A'..'Z' match only themselves, whatever
// the locale.
TEST(CaseBlindTest, OnlyAsciiLettersFold) {
  struct Case {
    const char* name;
    const char* ending;
    bool ends;
  } cases[] = {
      {"x.PDB", ".pdb", true},        {"x.pdb", ".PDB", true}, {"x.mmCif", ".mmcif", true},
      {".swc", ".swc", true},         {"swc", ".swc", false},  {"", "", true},
      {"x.pd\xC2", ".pd\xE2", false},  // U+00C2 and U+00E2 in Latin-1
      {"x.@", ".`", false},            // the bytes before 'A' and 'a'
      {"x.[", ".{", false},            // the bytes after 'Z' and 'z'
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.ends, endsWithInAnyCase(c.name, c.ending)) << c.name << " " << c.ending;
  }
  EXPECT_TRUE(equalsInAnyCase("C1", "c1"));
  EXPECT_FALSE(equalsInAnyCase("c", "c1"));
  static_assert(lowerCase('Q') == 'q' && lowerCase('q') == 'q' && lowerCase('1') == '1');
}

}  // namespace
}  // namespace huva
