// Fuzzes the whole conversion of one dot file: validation, then the chain
// writer in every dialect. The first two bytes of an input choose the
// options, the rest is the dot file.
//
// Checked on every input, in every dialect:
// - the exit status is 0 or 1, and 1 exactly when the validator refused the
//   file; the verdict is the same in every dialect;
// - a refused file leaves the scene file empty;
// - a passing file ends with the thank-you line, and its scene either is
//   empty (no dot at all, "No data found!") or starts with the dialect's
//   preamble and holds only numbers with exactly the asked decimals, never
//   "nan" or "inf".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "forms/registry.h"
#include "scene_checks.h"
#include "scratch_folder.h"

namespace {

using huva::fuzz::require;

constexpr const char* DOT_FILE = "dots.huv";
constexpr const char* SCENE_FILE = "scene.out";
constexpr const char* DIALECTS[] = {"/k", "/v", "/x", "/u"};  // /k: the default dialect
constexpr const char* FUDGE_FACTORS[] = {"0", "12.5", "0.001", "1e149"};

constexpr std::string_view REFUSED = "\n     Input file has errors.";
constexpr std::string_view NO_DOTS = "\n     No data found!\n";
constexpr std::string_view THANKS = "\n     Thank you for using HUVA!\n";

// Selector byte 2: bit 0 /sc, bits 1-4 the precision, bits 5-6 the fudge factor.
int precisionFrom(std::uint8_t b) { return ((b >> 1) & 0x0f) % 11; }

// The options named by the two selector bytes (byte 1: /s /d /c /m /p /t /b
// /c1 from bit 0 up); refused pairs (/m with /c,
// /p with /t) are dropped so that every input reaches the conversion.
std::vector<std::string> optionsFrom(std::uint8_t a, std::uint8_t b) {
  std::vector<std::string> args;
  bool multiple = a & 0x08;
  bool spheresOnly = a & 0x10;
  if (a & 0x01) args.push_back("/s");
  if (a & 0x02) args.push_back("/d");
  if ((a & 0x04) && !multiple) args.push_back("/c");
  if (multiple) args.push_back("/m");
  if (spheresOnly) args.push_back("/p");
  if ((a & 0x20) && !spheresOnly) args.push_back("/t");
  if (a & 0x40) args.push_back("/b");
  if (a & 0x80) args.push_back("/c1");
  if (b & 0x01) args.push_back("/sc");
  args.push_back("/" + std::to_string(precisionFrom(b)));
  args.push_back("/f");
  args.push_back(FUDGE_FACTORS[(b >> 5) & 0x03]);
  return args;
}

std::string preambleOf(const std::vector<std::string>& args) {
  huva::Options options;
  require(huva::parseOptions(args, options) == huva::ParseOutcome::ACCEPTED,
          "the harness's options are accepted");
  huva::OutputStream text = huva::OutputStream::inMemory();
  huva::formNamed(options.scene.form).make(options.scene, text)->writePreamble();
  text.flush();
  return text.contents();
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Converts the dot file in one dialect and checks the outcome; returns
// whether the validator refused the file.
bool convertAndCheck(const huva::fuzz::ScratchFolder& folder, std::vector<std::string> args,
                     int precision) {
  const std::string preamble = preambleOf(args);
  args.insert(args.end(), {"/i", DOT_FILE, "/o", SCENE_FILE});
  huva::fuzz::RunResult run = folder.run(args);
  const std::string scene = folder.readFile(SCENE_FILE);
  const bool refused = run.console.find(REFUSED) != std::string::npos;

  require(run.status == 0 || run.status == 1, "exit status 0 or 1");
  require(run.status == (refused ? 1 : 0), "status 1 exactly for a refused dot file");
  if (refused) {
    require(scene.empty(), "a refused dot file writes nothing to the scene");
    return true;
  }
  require(endsWith(run.console, THANKS), "a converted file ends with the thank-you line");
  if (scene.empty()) {
    require(run.console.find(NO_DOTS) != std::string::npos, "an empty scene only without dots");
    return false;
  }
  require(scene.compare(0, preamble.size(), preamble) == 0, "the scene starts with its preamble");
  std::string fault =
      huva::fuzz::findNumberFault(std::string_view(scene).substr(preamble.size()), precision);
  require(fault.empty(), fault);
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const huva::fuzz::ScratchFolder folder;
  if (size < 2) return 0;
  const std::vector<std::string> options = optionsFrom(data[0], data[1]);
  const int precision = precisionFrom(data[1]);
  const std::string_view dotFile(reinterpret_cast<const char*>(data) + 2, size - 2);
  folder.clear();
  folder.writeFile(DOT_FILE, dotFile);

  bool firstVerdict = false;
  for (std::size_t i = 0; i < std::size(DIALECTS); ++i) {
    std::vector<std::string> args = options;
    args.push_back(DIALECTS[i]);
    bool refused = convertAndCheck(folder, args, precision);
    if (i == 0) firstVerdict = refused;
    require(refused == firstVerdict, "the verdict does not depend on the dialect");
    require(folder.readFile(DOT_FILE) == dotFile, "the dot file is left as it was");
  }
  return 0;
}
