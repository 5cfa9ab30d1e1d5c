#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/long_options.h"
#include "input/converted_input.h"
#include "scene/scene_settings.h"

namespace huva {

// Value of the precision while no precision option has been seen.
inline constexpr int PRECISION_UNSET = 999;

// The parsed command line: the scene settings and the three names, each
// absent unless given.
struct Options {
  Options() { scene.precision = PRECISION_UNSET; }
  SceneSettings scene;
  std::optional<std::string> inputNameArg;
  std::optional<std::string> outputNameArg;
  std::optional<std::string> objectNameArg;
  std::optional<std::string> finenessArg;  // /r, as given
  // /a: the radius text of every traced atom's dot of a PDB or mmCIF input.
  std::string atomRadius = "1.0";
  // --atoms, --chains, --model: how a PDB or mmCIF input is traced (its
  // atomRadius is /a's, set when the input is read).
  TraceChoices trace;
  // The long options as given: the last text of each, by name.
  std::map<std::string_view, std::string> longValues;
  std::optional<InputKind> inputKind;  // --kind
  int threads = 0;                      // --threads; 0: the usable cores, at most 8
  // The long option whose value the outcome LONG_OPTION_VALUE refuses.
  const LongOption* refusedLongOption = nullptr;
};

// The names a run uses unless /i or /o names others.
inline constexpr std::string_view DEFAULT_INPUT_NAME = "HUVA.HUV";
inline constexpr std::string_view DEFAULT_OUTPUT_NAME = "HUVA.POV";

// How the input is read: as --kind says, or by its name.
InputKind chosenInputKind(const Options& options);

enum class ParseOutcome {
  ACCEPTED,          // every argument accepted, no refused combination
  UNKNOWN_ARGUMENT,  // an argument no rule accepts: show the usage screen
  HELP,              // an explicit request for help
  VERSION,           // --version: show the version
  // The refusals, in the order they are checked. Each has one row, its check
  // and its text, in the refusal table of options.cpp.
  CLOSE_WITH_MULTIPLE,
  SPHERES_WITH_TUBES,
  FUDGE_OUT_OF_RANGE,
  FINENESS_OUT_OF_RANGE,
  ATOM_RADIUS_OUT_OF_RANGE,
  // A long option's value that does not fit its rule, checked in the order
  // of the long options' table (Options::refusedLongOption names it; its text
  // is longOptionRefusal's).
  LONG_OPTION_VALUE,
  SCENE_WITH_OTHER_FORM,
  MESH_WITH_TEXT_FORM,
  COLOURS_WITHOUT_FORM,
  MERGE_WITHOUT_FORM,
  CLOSE_WITH_CONVERTED_INPUT,
  UNDECLARABLE_NAME,
};

// The console text of a refusal; empty for the outcomes that are none, and
// for LONG_OPTION_VALUE, whose text is its option's (longOptionRefusal).
std::string_view refusalText(ParseOutcome outcome);

// Whether `text` is an atom radius /a accepts: digits with an optional point
// (at least one digit) and an optional exponent, above 0 and below 1e150.
bool isAtomRadius(std::string_view text);

// Examines the arguments after the program name in their order, each against
// the option rules in their order, and fills `options`. The parse ends at the
// first argument no rule accepts, or at a help request; the combinations of
// options are checked after the last argument, in one fixed order, and the
// first refused one is the outcome. /w then chooses the POV-Ray 3.7 form.
ParseOutcome parseOptions(const std::vector<std::string>& args, Options& options);

}  // namespace huva
