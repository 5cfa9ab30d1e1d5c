// The mmCIF reader of a build without gemmi: it refuses every mmCIF file.
#include "input/mmcif_reader.h"

#include "input/reader_kit.h"

namespace huva {

bool canReadMmcif() { return false; }

bool readMmcif(LineSource&, const std::string& inputName, const TraceChoices&, ConvertedInput&,
               ConversionProblems& problems) {
  problems.push_back(problemAt(inputName, 0,
                               "this HUVA was built without mmCIF input (it needs gemmi-dev "
                               "and tao-pegtl-dev when it is built)"));
  return false;
}

}  // namespace huva
