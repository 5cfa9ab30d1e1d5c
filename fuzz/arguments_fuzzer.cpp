// Fuzzes the command line: an input is a list of arguments separated by NUL
// bytes, run in a folder that holds a sound, a faulty and an empty dot file,
// a sound PDB file and a sound and a faulty SWC file.
//
// Checked on every input:
// - the exit status is 0 or 1, as the parse outcome says: help 0, an
//   unknown argument or a refused combination 1, each with its exact text;
// - an accepted command line ends either with the thank-you line (status 0)
//   or with one of the failure texts (status 1);
// - no dot file other than the named output changes, and a refused output
//   that is the input leaves the input as it was.
//
// Command lines whose input or output name holds a '/' are only parsed, not
// run: such a name could reach outside the scratch folder. Names with
// folders are covered by the program's failure tests.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "driver/options.h"
#include "driver/usage.h"
#include "scratch_folder.h"

namespace {

using huva::fuzz::require;

struct DotFile {
  const char* name;
  const char* bytes;
};
constexpr DotFile DOT_FILES[] = {
    {"HUVA.HUV", "; a sound file\n0 0 0 2\n10 0 0 1\n\n10 5 0 1\n"},
    {"bad.huv", "1 2 3\n1 2 3 4\n1 2 3 4\n1.2.3 4 5 6\n"},
    {"empty.huv", ""},
    {"chain.pdb",
     "ATOM      2  CA  ALA A   1       1.000   2.000   3.000  1.00  0.00           C\n"
     "ATOM      7  CA  GLY A   2       4.800   2.000   3.000  1.00  0.00           C\n"},
    {"tree.swc",
     "# soma and two branches\n1 1 0 0 0 2 -1\n2 3 5 0 0 1 1\n3 3 9 1 0 0.5 2\n"
     "4 3 9 -1 0 0.5 2\n"},
    {"bad.swc", "1 1 0 0 0 2 -1\n2 3 5 0 0 1 7\n"},
};
constexpr std::size_t MAX_ARGUMENTS = 24;

constexpr std::string_view THANKS = "\n     Thank you for using HUVA!\n";
constexpr std::string_view FAILURE_ENDINGS[] = {
    "\n     Program aborted.\n",
    "\nError reading input file\nProgram aborting\n",
    "\nError writing output file\nProgram aborting\n",
    "\nError: the output file is the input file\n",
    "\n/sc        --- add pre-texture-application transforms\n",  // open failure and usage
    // A mesh beyond its format's limits.
    "a lower fineness (/r) makes it smaller\n",
    "\nSorry, the mesh reaches coordinates beyond the 32-bit numbers of a .glb, .ply or .stl "
    "file\n",
};

std::vector<std::string> splitArguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty() && args.size() < MAX_ARGUMENTS) {
    std::size_t end = rest.find('\0');
    args.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return args;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string usageText() {
  huva::OutputStream text = huva::OutputStream::inMemory();
  huva::showUsage(text);
  text.flush();
  return text.contents();
}

std::string helpText() {
  huva::OutputStream text = huva::OutputStream::inMemory();
  huva::showHelp(text);
  text.flush();
  return text.contents();
}

// The exact console text and status of a command line that stops in the
// parse; false for an accepted one.
bool expectedStop(huva::ParseOutcome outcome, const huva::Options& options, std::string& console,
                  int& status) {
  status = 1;
  switch (outcome) {
    case huva::ParseOutcome::ACCEPTED:
      return false;
    case huva::ParseOutcome::HELP:
      status = 0;
      console = helpText();
      return true;
    case huva::ParseOutcome::UNKNOWN_ARGUMENT:
      console = usageText();
      return true;
    case huva::ParseOutcome::CLOSE_WITH_MULTIPLE:
      console = "\nSorry, you cannot combine the /m and /c parameters\n";
      return true;
    case huva::ParseOutcome::SPHERES_WITH_TUBES:
      console = "\nSorry, you cannot combine the /p and /t parameters\n";
      return true;
    case huva::ParseOutcome::FUDGE_OUT_OF_RANGE:
      console = "\nSorry, the fudge factor is out of range\n";
      return true;
    case huva::ParseOutcome::FINENESS_OUT_OF_RANGE:
      console = "\nSorry, the fineness (/r) must be a whole number from 3 to 256\n";
      return true;
    case huva::ParseOutcome::MESH_WITH_TEXT_FORM:
      console =
          "\nSorry, a .glb, .ply, .stl or .html output is a mesh: /u, /v, /w and /x do not apply\n";
      return true;
    case huva::ParseOutcome::SCENE_WITH_OTHER_FORM:
      console = "\nSorry, /w writes a POV-Ray 3.7 scene and cannot be combined with /v or /x\n";
      return true;
    case huva::ParseOutcome::COLOURS_WITHOUT_FORM:
      console = "\nSorry, /e needs the /u or /w form, or a .glb, .ply or .html output\n";
      return true;
    case huva::ParseOutcome::MERGE_WITHOUT_FORM:
      console = "\nSorry, /j needs the /u or /w form\n";
      return true;
    case huva::ParseOutcome::VERSION:
      status = 0;
      console = "HUVA 2.0d\n";
      return true;
    case huva::ParseOutcome::UNDECLARABLE_NAME:
      console = "\nSorry, the object name is not a name POV-Ray can declare\n";
      return true;
    case huva::ParseOutcome::ATOM_RADIUS_OUT_OF_RANGE:
      console = "\nSorry, the atom radius (/a) must be a number above 0 and below 1e150\n";
      return true;
    case huva::ParseOutcome::CLOSE_WITH_CONVERTED_INPUT:
      console = "\nSorry, /c cannot be used with PDB, mmCIF or SWC input\n";
      return true;
    case huva::ParseOutcome::LONG_OPTION_VALUE:
      require(options.refusedLongOption != nullptr, "a refused long option is named");
      console = "\nSorry, --" + std::string(options.refusedLongOption->name) + " must be " +
                std::string(options.refusedLongOption->rule) + "\n";
      return true;
  }
  return false;
}

bool staysInFolder(const std::optional<std::string>& name) {
  return !name || name->find('/') == std::string::npos;
}

void checkAcceptedRun(const huva::fuzz::RunResult& run) {
  require(run.status == 0 || run.status == 1, "exit status 0 or 1");
  if (run.status == 0) {
    require(endsWith(run.console, THANKS), "status 0 ends with the thank-you line");
    return;
  }
  bool documented = false;
  for (std::string_view ending : FAILURE_ENDINGS) documented |= endsWith(run.console, ending);
  require(documented, "status 1 ends with one of the failure texts");
}

// Only the named output may change, and not even that when it was refused
// for being the input.
void checkDotFilesKept(const huva::fuzz::ScratchFolder& folder, const huva::Options& options,
                       const huva::fuzz::RunResult& run) {
  const std::string outputName = options.outputNameArg.value_or("HUVA.POV");
  const bool sameFileRefused = endsWith(run.console, FAILURE_ENDINGS[3]);
  for (const DotFile& file : DOT_FILES) {
    if (outputName == file.name && !sameFileRefused) continue;
    require(folder.readFile(file.name) == file.bytes, "no dot file but the output changes");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const huva::fuzz::ScratchFolder folder;
  const std::vector<std::string> args = splitArguments(data, size);

  huva::Options options;
  huva::ParseOutcome outcome =
      args.empty() ? huva::ParseOutcome::ACCEPTED : huva::parseOptions(args, options);
  std::string expectedConsole;
  int expectedStatus = 0;
  const bool stops = expectedStop(outcome, options, expectedConsole, expectedStatus);
  if (!stops && !(staysInFolder(options.inputNameArg) && staysInFolder(options.outputNameArg))) {
    return 0;
  }

  folder.clear();
  for (const DotFile& file : DOT_FILES) folder.writeFile(file.name, file.bytes);
  huva::fuzz::RunResult run = folder.run(args);

  if (stops) {
    require(run.status == expectedStatus, "a stop in the parse ends with its status");
    require(run.console == expectedConsole, "a stop in the parse shows its exact text");
    return 0;
  }
  checkAcceptedRun(run);
  checkDotFilesKept(folder, options, run);
  const std::string outputName = options.outputNameArg.value_or("HUVA.POV");
  for (const std::string& name : folder.entries()) {
    require(name.rfind(".huva-", 0) != 0 || name == outputName, "no temporary file is left");
  }
  return 0;
}
