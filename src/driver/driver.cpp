#include "driver/driver.h"

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/banner.h"
#include "driver/measure.h"
#include "driver/options.h"
#include "driver/scene_file.h"
#include "driver/usage.h"
#include "forms/form_refusal.h"
#include "forms/registry.h"
#include "input/input_file.h"
#include "input/unchanged_input.h"
#include "input/validator.h"
#include "numeric/fixed_format.h"
#include "scene/chain_writer.h"
#include "version.h"

namespace huva {
namespace {

constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_FAILURE_STATUS = 1;

int refuse(OutputStream& console, std::string_view message) {
  console.write(message);
  return EXIT_FAILURE_STATUS;
}

int readError(OutputStream& console) {
  return refuse(console, "\nError reading input file\nProgram aborting\n");
}

int inputChanged(OutputStream& console) {
  return refuse(console, "\nError: the input file changed while it was read\n");
}

int writeError(OutputStream& console) {
  return refuse(console, "\nError writing output file\nProgram aborting\n");
}

// The refusals of the command line and their texts.
struct Refusal {
  ParseOutcome outcome;
  std::string_view text;
};

constexpr Refusal REFUSALS[] = {
    {ParseOutcome::CLOSE_WITH_MULTIPLE, "\nSorry, you cannot combine the /m and /c parameters\n"},
    {ParseOutcome::SPHERES_WITH_TUBES, "\nSorry, you cannot combine the /p and /t parameters\n"},
    {ParseOutcome::FUDGE_OUT_OF_RANGE, "\nSorry, the fudge factor is out of range\n"},
    {ParseOutcome::FINENESS_OUT_OF_RANGE,
     "\nSorry, the fineness (/r) must be a whole number from 3 to 256\n"},
    {ParseOutcome::SCENE_WITH_OTHER_FORM,
     "\nSorry, /w writes a POV-Ray 3.7 scene and cannot be combined with /v or /x\n"},
    {ParseOutcome::MESH_WITH_TEXT_FORM,
     "\nSorry, a .glb, .ply or .stl output is a mesh: /u, /v, /w and /x do not apply\n"},
    {ParseOutcome::COLOURS_WITHOUT_FORM,
     "\nSorry, /e needs the /u or /w form, or a .glb or .ply output\n"},
    {ParseOutcome::MERGE_WITHOUT_FORM, "\nSorry, /j needs the /u or /w form\n"},
    {ParseOutcome::UNDECLARABLE_NAME,
     "\nSorry, the object name is not a name POV-Ray can declare\n"},
};

// Handles every parse outcome except acceptance; returns the exit status.
int stopParsing(ParseOutcome outcome, OutputStream& console) {
  if (outcome == ParseOutcome::HELP) {
    showHelp(console);
    return EXIT_NORMAL;
  }
  if (outcome == ParseOutcome::VERSION) {
    console.write("HUVA ");
    console.write(HUVA_VERSION);
    console.write("\n");
    return EXIT_NORMAL;
  }
  for (const Refusal& refusal : REFUSALS) {
    if (refusal.outcome == outcome) return refuse(console, refusal.text);
  }
  showUsage(console);
  return EXIT_FAILURE_STATUS;
}

// True when `outputName` names an existing file that is the open input.
bool isSameFile(const InputFile& in, const std::string& outputName) {
  struct stat input {};
  struct stat output {};
  if (::fstat(in.descriptor(), &input) != 0 || ::stat(outputName.c_str(), &output) != 0) {
    return false;
  }
  return input.st_dev == output.st_dev && input.st_ino == output.st_ino;
}

bool isFileOf(int fd, const struct stat& file) {
  struct stat status {};
  return ::fstat(fd, &status) == 0 && status.st_dev == file.st_dev && status.st_ino == file.st_ino;
}

// When standard output or standard error is the open input, a regular file,
// the run would read its own messages: it is refused before anything is
// read. Nothing may then be written into the input, so with standard output
// there, the message goes to standard error unless that is the input too.
// Returns whether the run is refused.
bool refuseConsoleIntoInput(const InputFile& in, OutputStream& console) {
  struct stat input {};
  if (::fstat(in.descriptor(), &input) != 0 || !S_ISREG(input.st_mode)) return false;
  const bool outputIsInput = isFileOf(1, input);
  const bool errorIsInput = isFileOf(2, input);
  if (!outputIsInput && !errorIsInput) return false;
  constexpr std::string_view MESSAGE = "\nError: the console output goes into the input file\n";
  if (!outputIsInput) {
    console.write(MESSAGE);
    return true;
  }
  console.discard();
  if (!errorIsInput) OutputStream(2).write(MESSAGE);
  return true;
}

}  // namespace

int runHuva(const std::vector<std::string>& args, OutputStream& console) {
  Options options;
  if (!args.empty()) {
    ParseOutcome outcome = parseOptions(args, options);
    if (outcome != ParseOutcome::ACCEPTED) return stopParsing(outcome, console);
  }
  SceneSettings& settings = options.scene;
  settings.objectName = options.objectNameArg.value_or(std::string(DEFAULT_OBJECT_NAME));
  const std::string inputName = options.inputNameArg.value_or("HUVA.HUV");
  const std::string outputName = options.outputNameArg.value_or("HUVA.POV");
  if (settings.precision == PRECISION_UNSET) settings.precision = DEFAULT_PRECISION;
  if (const OutputForm* chosen = formForOutputName(outputName)) settings.form = chosen->name;
  const OutputForm& form = formNamed(settings.form);

  if (!settings.quiet) showBanner(console);

  InputFile file;
  if (!file.open(inputName)) {
    console.write("\nError occurred opening input file\n");
    showUsage(console);
    return EXIT_FAILURE_STATUS;
  }
  if (refuseConsoleIntoInput(file, console)) return EXIT_FAILURE_STATUS;
  // The output must never take the input's place.
  if (isSameFile(file, outputName)) {
    return refuse(console, "\nError: the output file is the input file\n");
  }
  // Until `commit`, a failure on any path (a return, a thrown bad_alloc)
  // leaves an existing output as it was.
  SceneFile scene;
  if (!scene.open(outputName)) {
    console.write("\nError occurred opening output file\n");
    showUsage(console);
    return EXIT_FAILURE_STATUS;
  }

  // Every pass after the validation must read what the validation read.
  UnchangedInput in(file);
  std::optional<std::size_t> lineSize = measureLongestLine(in);
  if (!lineSize) return readError(console);
  switch (validateDotFile(in, *lineSize, inputName, settings.multipleComposites, console)) {
    case Validation::FAILED:
      return EXIT_FAILURE_STATUS;
    case Validation::READ_ERROR:
      return readError(console);
    case Validation::PASSED:
      break;
  }
  if (!scene.begin()) return writeError(console);

  console.write("\n     Generating output file: ");
  console.write(outputName);
  std::optional<std::size_t> walkLineSize = measureLongestLine(in);
  if (!walkLineSize) return readError(console);
  if (*walkLineSize != *lineSize) return inputChanged(console);
  clearNonFinite();
  std::unique_ptr<SceneWriter> writer = form.make(settings, scene.stream());
  try {
    if (writeChain(in, *lineSize, settings, *writer, console) == ChainResult::READ_ERROR) {
      return in.changed() ? inputChanged(console) : readError(console);
    }
  } catch (const FormRefusal& refusal) {
    // A model beyond its form's limits is refused before any byte of it is
    // written; like every failure, it leaves no scene file behind.
    return refuse(console, refusal.message);
  }
  // The last defence: a number no validated line can give.
  if (nonFiniteFormatted()) return inputChanged(console);

  file.close();
  if (!scene.commit()) return writeError(console);
  console.write("\n     Thank you for using HUVA!\n");
  return EXIT_NORMAL;
}

}  // namespace huva
