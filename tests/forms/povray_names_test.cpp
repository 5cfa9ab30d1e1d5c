/*
 * Pins down which names may be declared in a POV-Ray scene and which words count as reserved. The
 * two checks are related but not the same: a reserved word cannot be declared, yet a name can also
 * be refused for its characters, its length or because the form uses it itself. The lists
 * therefore sit on both sides of each border, and a failure prints the name concerned.
 */
#include "forms/povray_names.h"

#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

namespace huva {
namespace {

// A reserved word spoils a name only as a whole and in lower case: Sphere, sphere2 and x1 all
// pass. The two long names have exactly 255 characters, the greatest length accepted, and the
// second shows that digits may fill everything after the first character.
TEST(PovrayNames, WhatPovrayCanDeclare) {
  for (const std::string& name : std::initializer_list<std::string>{
           "YourThing", "Sphere", "SPHERE", "_", "_thing", "Thing_2", "sphere2", "x1",
           "image_width", std::string(255, 'A'), std::string(1, 'a') + std::string(254, '9')}) {
    EXPECT_TRUE(isPovrayDeclarableName(name)) << name;
  }
}

TEST(PovrayNames, WhatItCannot) {
  // The elements are std::string so that the name with a NUL inside can be given its length of 3;
  // as a plain literal it would end after the "a" and pass. The 256 letters are one more than the
  // limit, and the bytes C3 A9 show that letters outside ASCII are refused.
  for (const std::string& name : std::initializer_list<std::string>{"",
                                                                    "My Thing",
                                                                    "3D",
                                                                    "9",
                                                                    "my-thing",
                                                                    "my.thing",
                                                                    "Thing%d",
                                                                    "a\tb",
                                                                    "Th\xc3\xa9",
                                                                    std::string("a\0b", 3),
                                                                    std::string(256, 'A'),
                                                                    "HuvaSavedVersion",
                                                                    "sphere",
                                                                    "x",
                                                                    "t",
                                                                    "pi",
                                                                    "yes",
                                                                    "version",
                                                                    "declare",
                                                                    "object",
                                                                    "union",
                                                                    "cylinder",
                                                                    "cone",
                                                                    "texture",
                                                                    "mesh2",
                                                                    "clock",
                                                                    "while",
                                                                    "aa_level",
                                                                    "z"}) {
    EXPECT_FALSE(isPovrayDeclarableName(name)) << name;
  }
}

// A word cut short and a word with a letter added both fail, which guards the lookup against
// matching by prefix. HuvaSavedVersion is not reserved here although it cannot be declared, so the
// declarable check has to refuse it by a rule of its own.
TEST(PovrayNames, ReservedWordsAreLowerCaseAndExact) {
  EXPECT_TRUE(isPovrayReservedWord("sphere"));
  EXPECT_FALSE(isPovrayReservedWord("Sphere"));
  EXPECT_FALSE(isPovrayReservedWord("spher"));
  EXPECT_FALSE(isPovrayReservedWord("spheres"));
  EXPECT_FALSE(isPovrayReservedWord("HuvaSavedVersion"));  // the form's own, not POV-Ray's
}

}  // namespace
}  // namespace huva
