/*
 * Formats the console messages around a conversion; each message starts with its own line feed and
 * ends without one, except where the verdict decides.
 */
#include "driver/conversion_report.h"

#include <cstdint>
#include <string>

#include "input/validator.h"
#include "output/number_writers.h"

namespace huva {

void reportReading(InputKind kind, std::string_view inputName, OutputStream& console) {
  console.write("\n     Reading ");
  console.write(inputKindName(kind));
  console.write(" file: ");
  console.write(inputName);
}

void reportProblems(const ConversionProblems& problems, OutputStream& console) {
  for (const std::string& problem : problems) {
    console.write("\n");
    console.write(problem);
  }
  writeFaultyInputVerdict(console);
}

// Must run before strandKeys is moved out of the model, because its size is the strand count. Only
// a count of exactly 1 takes the singular, so an SWC model may read "120 samples: 1 dot in 1
// strand."
void reportConverted(InputKind kind, const ConvertedInput& model, OutputStream& console) {
  console.write("\n     ");
  if (kind == InputKind::SWC) {
    writeInteger(console, model.samples);
    console.write(model.samples == 1 ? " sample: " : " samples: ");
  } else {
    console.write(model.tracedOtherAtoms ? "Atom trace: " : "C-alpha trace: ");
  }
  writeInteger(console, model.dotCount);
  console.write(model.dotCount == 1 ? " dot in " : " dots in ");
  writeInteger(console, static_cast<std::int64_t>(model.strandKeys.size()));
  console.write(model.strandKeys.size() == 1 ? " strand." : " strands.");
}

}  // namespace huva
