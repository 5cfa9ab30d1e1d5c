#pragma once

#include <string>
#include <string_view>

#include "input/input_file.h"
#include "output/output_stream.h"

namespace huva {

// After the console's own text of a failure to open or read a file, one line
// on standard error names the file and gives the system's reason:
// "huva: cannot open 'x.huv': No such file or directory". The console is
// flushed first, so that the line follows it where both reach one place.
void tellFileFailure(OutputStream& console, std::string_view doing, const std::string& name,
                     std::string_view reason);

// The same for the input's last failure, if it has one.
void tellInputFailure(OutputStream& console, std::string_view doing, const InputFile& input);

// After a dot file's failed validation: when its first lines look like a
// PDB, mmCIF or SWC file, one line on standard error says so and how to read
// it as one.
void tellLookalike(OutputStream& console, InputFile& input);

}  // namespace huva
