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
  // /a: the radius text of every C-alpha dot of a PDB or mmCIF input.
  std::string atomRadius = "1.9";
  // The long options as given: the last text of each, by name.
  std::map<std::string_view, std::string> longValues;
  std::optional<InputKind> inputKind;  // --kind
  // The long option whose value the outcome LONG_OPTION_VALUE refuses.
  const LongOption* refusedLongOption = nullptr;
};

// The names a run uses unless /i or /o names others.
inline constexpr std::string_view DEFAULT_INPUT_NAME = "HUVA.HUV";
inline constexpr std::string_view DEFAULT_OUTPUT_NAME = "HUVA.POV";

// How the input is read: as --kind says, or by its name.
InputKind chosenInputKind(const Options& options);

enum class ParseOutcome {
  ACCEPTED,                    // every argument accepted, no refused combination
  UNKNOWN_ARGUMENT,            // an argument no rule accepts: show the usage screen
  HELP,                        // an explicit request for help
  VERSION,                     // --version: show the version
  CLOSE_WITH_MULTIPLE,         // /m together with /c
  SPHERES_WITH_TUBES,          // /p together with /t
  FUDGE_OUT_OF_RANGE,          // a fudge factor of 1e150 or more
  FINENESS_OUT_OF_RANGE,       // /r not a whole number from 3 to 256
  SCENE_WITH_OTHER_FORM,       // /w with the Vivid or Polyray form
  MESH_WITH_TEXT_FORM,         // a .glb, .ply or .stl output with /u, /v, /w or /x
  COLOURS_WITHOUT_FORM,        // /e without a form that colours strands
  MERGE_WITHOUT_FORM,          // /j without the POV-Ray 3.7 form
  UNDECLARABLE_NAME,           // /u or /w with an object name POV-Ray cannot declare
  ATOM_RADIUS_OUT_OF_RANGE,    // /a not a number above 0 and below 1e150
  LONG_OPTION_VALUE,           // a long option's value that does not fit its rule
  CLOSE_WITH_CONVERTED_INPUT,  // /c with a PDB, mmCIF or SWC input
};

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
