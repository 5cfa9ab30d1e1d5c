#pragma once

#include <span>
#include <string_view>

namespace huva {

// Whether POV-Ray 3.7 can declare `name` in a scene that HUVA's POV-Ray 3.7
// form includes: a letter or '_' first, then letters, digits and '_', fewer
// than 256 characters, none of POV-Ray 3.7's reserved words (which are all
// lower case) and not HuvaSavedVersion, which that form declares itself and
// needs at its end.
bool isPovrayDeclarableName(std::string_view name);

// Whether `word` is one of POV-Ray 3.7's reserved words.
bool isPovrayReservedWord(std::string_view word);

// All of them, in byte order.
std::span<const std::string_view> povrayReservedWords();

}  // namespace huva
