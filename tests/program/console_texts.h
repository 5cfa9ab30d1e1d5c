#pragma once

// The console texts of a run, put together piece by piece so that a test can
// state the exact bytes it expects.
#include <cstdint>
#include <string>

namespace huva::testing::console {

inline const std::string BANNER =
    "\n>>   Huva Bead Chain Generator 2.0d"
    "\n     Dot files to tubes of spheres "
    "\n     Free to use, copy and share   ";

inline const std::string USAGE =
    "\nSyntax: HUVA [options]"
    "\nOptions:"
    "\n"
    "\ninfile     --- default name = huva.huv"
    "\noutfile    --- default name = huva.pov"
    "\nobjectname --- default name = YourThing"
    "\n/s         --- use optimized Spheres instead of quadric spheres"
    "\n/d         --- do not include #declared connectors in output"
    "\n/c         --- Connect 1st and last dots"
    "\n/m         --- create multiple autonomous composites"
    "\n/#         --- precision value of output - default = 6 decimal places"
    "\n/f#        --- bounding Fudge factor - default = 0 % of primary bound value"
    "\n/v         --- generate Vivid output instead of PoVRAY"
    "\n               this option will cause HUVA to ignore PoVRAY-specific options"
    "\n/x         --- generate PolyRay output instead of PoVRAY"
    "\n/p         --- generate sPheres only"
    "\n/t         --- generate connecTors only"
    "\n/b         --- include bounding summary in output"
    "\n/c1        --- force use of cylindrical connectors only"
    "\n/sc        --- add pre-texture-application transforms"
    "\n";

inline const std::string CANNOT_OPEN_INPUT = "\nError occurred opening input file\n" + USAGE;
inline const std::string CANNOT_OPEN_OUTPUT = "\nError occurred opening output file\n" + USAGE;
inline const std::string OUTPUT_IS_INPUT = "\nError: the output file is the input file\n";
inline const std::string READ_ERROR = "\nError reading input file\nProgram aborting\n";
inline const std::string WRITE_ERROR = "\nError writing output file\nProgram aborting\n";
inline const std::string THANKS = "\n     Thank you for using HUVA!\n";
inline const std::string NO_DATA = "\n     No data found!\n";

inline std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The validator's start line, which leaves the label "Line 0: " showing.
inline std::string testing(const std::string& inputName) {
  return "\n     Testing input file: " + inputName + "\nLine 0: ";
}

// The running label shown after dot line `n`.
inline std::string label(std::int64_t n) { return "\r   * Line " + std::to_string(n) + ": "; }

// The labels after dot lines 1 to `n`.
inline std::string labels(std::int64_t n) {
  std::string text;
  for (std::int64_t i = 1; i <= n; ++i) text += label(i);
  return text;
}

inline const std::string PASSED = "\r" + blanks(31) + "\r     Input file passed error tests.";
inline const std::string REFUSED = "\r" + blanks(31) +
                                   "\n     Input file has errors."
                                   "\n     Please correct them."
                                   "\n     Program aborted.\n";

inline std::string generating(const std::string& outputName) {
  return "\n     Generating output file: " + outputName;
}

inline std::string connecting(std::int64_t n) {
  return "\r     Connecting dot " + std::to_string(n) + " to dot " + std::to_string(n + 1);
}

// The chain writer's console lines for one strand of `dots` dots, without
// the quiet option: the blanked "Generating" row, a progress line blanked
// after every joined dot, and the count.
inline std::string chain(std::int64_t dots) {
  std::string text = "\r" + blanks(79);
  for (std::int64_t i = 1; i < dots; ++i) text += connecting(i) + "\r" + blanks(36);
  return text + "\r" + blanks(72) + "\r     " + std::to_string(dots) + " dots connected.\n";
}

// The same under the quiet option: the progress lines only.
inline std::string quietChain(std::int64_t dots) {
  std::string text;
  for (std::int64_t i = 1; i < dots; ++i) text += connecting(i);
  return text;
}

}  // namespace huva::testing::console
