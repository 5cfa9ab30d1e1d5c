#include "driver/driver.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "driver/banner.h"
#include "driver/measure.h"
#include "driver/options.h"
#include "driver/usage.h"
#include "forms/form_refusal.h"
#include "forms/registry.h"
#include "input/input_file.h"
#include "input/validator.h"
#include "scene/chain_writer.h"

namespace huva {
namespace {

constexpr int EXIT_NORMAL = 0;
constexpr int EXIT_FAILURE_STATUS = 1;
constexpr std::size_t SCENE_BUFFER_SIZE = 1 << 20;

int refuse(OutputStream& console, std::string_view message) {
  console.write(message);
  return EXIT_FAILURE_STATUS;
}

int readError(OutputStream& console) {
  return refuse(console, "\nError reading input file\nProgram aborting\n");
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
    {ParseOutcome::MESH_WITH_TEXT_FORM,
     "\nSorry, a .glb, .ply or .stl output is a mesh: /u, /v, /w and /x do not apply\n"},
};

// Handles every parse outcome except acceptance; returns the exit status.
int stopParsing(ParseOutcome outcome, OutputStream& console) {
  if (outcome == ParseOutcome::HELP) {
    showHelp(console);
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

int openOutput(const std::string& name) {
  int fd;
  do {
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Removes the output file the run created, when it is a regular file.
void removeOpenedOutput(const std::string& name) {
  struct stat output {};
  if (::stat(name.c_str(), &output) == 0 && S_ISREG(output.st_mode)) ::unlink(name.c_str());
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

  InputFile in;
  if (!in.open(inputName)) {
    console.write("\nError occurred opening input file\n");
    showUsage(console);
    return EXIT_FAILURE_STATUS;
  }
  // Opening the output empties it: never when it is the input itself.
  if (isSameFile(in, outputName)) {
    return refuse(console, "\nError: the output file is the input file\n");
  }
  int outFd = openOutput(outputName);
  if (outFd < 0) {
    console.write("\nError occurred opening output file\n");
    showUsage(console);
    return EXIT_FAILURE_STATUS;
  }
  OutputStream scene(outFd, SCENE_BUFFER_SIZE, true);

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

  console.write("\n     Generating output file: ");
  console.write(outputName);
  lineSize = measureLongestLine(in);
  if (!lineSize) return readError(console);
  std::unique_ptr<SceneWriter> writer = form.make(settings, scene);
  try {
    if (writeChain(in, *lineSize, settings, *writer, console) == ChainResult::READ_ERROR) {
      return readError(console);
    }
  } catch (const FormRefusal& refusal) {
    // A model beyond its form's limits is refused before any byte of it is
    // written: the file just opened is taken away again.
    writer.reset();
    scene.close();
    if (refusal.removeOutput) removeOpenedOutput(outputName);
    return refuse(console, refusal.message);
  }

  in.close();
  if (!scene.close()) return refuse(console, "\nError writing output file\nProgram aborting\n");
  console.write("\n     Thank you for using HUVA!\n");
  return EXIT_NORMAL;
}

}  // namespace huva
