#pragma once

#include <optional>
#include <string_view>

namespace huva {

// The kind of file a dot file's first lines look like, and how to read it so.
struct Lookalike {
  std::string_view what;    // "a PDB file"
  std::string_view kind;    // the --kind word
  std::string_view ending;  // a name ending that chooses its reader
};

// Judged by the first lines of `head`, the file's first bytes (a line ends
// at a line feed or a carriage return): mmCIF when the first line that is
// neither blank nor a '#' comment starts with "data_"; a PDB file when one of
// the first 64 lines starts a HEADER, ATOM or HETATM record; SWC when the
// first 64 lines but '#' comments and blank lines are seven numbers each,
// the SWC sample lines, and there is at least one. Nothing otherwise.
std::optional<Lookalike> lookalikeOf(std::string_view head);

}  // namespace huva
