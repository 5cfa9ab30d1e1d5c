// Fuzzes the PDB, mmCIF and SWC readers. The first byte chooses the reader
// (PDB, mmCIF, SWC); the rest is the file. On every input a reader either
// refuses the file with at least one problem, each naming the file and
// showing nothing but printable ASCII (the file's other bytes as \xNN), or
// gives dot-file text that the dot-file validator passes under /m, with one
// colour key a strand and as many dot lines as it counts.
#include <cstdint>
#include <string>
#include <string_view>

#include "input/converted_input.h"
#include "input/dot_line.h"
#include "input/string_line_source.h"
#include "input/validator.h"
#include "output/output_stream.h"
#include "scratch_folder.h"

namespace {

using huva::fuzz::require;

constexpr huva::InputKind KINDS[] = {huva::InputKind::PDB, huva::InputKind::MMCIF,
                                     huva::InputKind::SWC};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const huva::InputKind kind = KINDS[data[0] % 3];
  huva::StringLineSource file(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  huva::ConvertedInput model;
  huva::ConversionProblems problems;
  const std::string name = "input";
  const huva::TraceChoices trace;
  bool converted = huva::convertInput(kind, file, name, trace, size, model, problems);
  if (!converted) {
    require(!problems.empty(), "a refused file has a problem");
    for (const std::string& problem : problems) {
      require(problem.rfind(name, 0) == 0, "every problem names the file");
      for (char c : problem) {
        require(c >= 0x20 && c < 0x7f, "a problem shows only printable ASCII");
      }
    }
    return 0;
  }
  require(problems.empty(), "a converted file has no problem");
  std::int64_t dots = 0, strands = 0;
  bool inStrand = false;
  for (std::size_t at = 0; at < model.dots.size();) {
    std::size_t end = model.dots.find('\n', at);
    require(end != std::string::npos, "every dot line ends in a line feed");
    std::string_view line(model.dots.data() + at, end - at);
    if (line.empty()) {
      require(inStrand, "a blank line only between strands");
      inStrand = false;
    } else {
      require(huva::classifyLine(line) == huva::LineKind::DOT, "only dot lines");
      if (!inStrand) ++strands;
      inStrand = true;
      ++dots;
    }
    at = end + 1;
  }
  require(dots == model.dotCount && dots > 0, "the dot count");
  require(strands == static_cast<std::int64_t>(model.strandKeys.size()), "a key a strand");
  huva::StringLineSource text(model.dots);
  huva::OutputStream console = huva::OutputStream::inMemory();
  huva::ValidationChoices choices;
  choices.multipleComposites = true;
  huva::DotFileFacts facts;
  require(huva::validateDotFile(text, "converted", choices, console, facts) ==
              huva::Validation::PASSED,
          "the dot-file checks pass the converted text");
  require(facts.dotLines == dots && facts.strands == strands, "the checks count dots and strands");
  return 0;
}
